/*
 * Builds the text table of play sessions from the stored analytics rows. PrintReport locates and
 * reads the store, then hands its rows to ReportText, which needs no files and can be called with
 * rows from anywhere. ReportText first folds the rows into one Session per session id, then makes
 * a table of strings with a totals row, and measures the columns before it writes any of them.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>

#include "driver.h"
#include "options.h"
#include "services/analytics.h"

namespace app {

namespace {

struct Session {
  double first = 0;                     ///< when it began (the wall clock)
  double played = 0;                    ///< the latest moment of its run
  std::map<std::string, int> patients;  ///< treatments finished, by patient
  int tools = 0;
};

// Rounds to whole seconds before choosing the form, so 3599.6 becomes 3600 and prints "1 h 00 min"
// rather than "60 min 00 s". From an hour up the seconds are dropped: 3725 gives "1 h 02 min".
// Negative input prints as zero.
std::string Duration(double seconds) {
  const long s = std::max(0L, std::lround(seconds));
  char buf[32];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%ld h %02ld min", s / 3600, (s / 60) % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld min %02ld s", s / 60, s % 60);
  return buf;
}

// Uses the time zone of the machine that prints the report, and drops the seconds.
std::string LocalTime(double at) {
  const std::time_t t = static_cast<std::time_t>(at);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

// The map's order makes the list alphabetical: Panda twice and Lion once give "Lion, Panda x2". An
// empty map gives "-" so that the column is not blank.
std::string Patients(const std::map<std::string, int>& patients) {
  std::string text;
  for (const auto& [name, n] : patients) {
    if (!text.empty()) text += ", ";
    text += name + (n > 1 ? " x" + std::to_string(n) : "");
  }
  return text.empty() ? "-" : text;
}

/// "GamePlay_Panda_Complete" -> "Panda"; "" for any other name.
std::string TreatedPatient(const std::string& name) {
  const std::string head = "GamePlay_", tail = "_Complete";
  // The length test leaves at least one character for the patient, and keeps head and tail from
  // sharing an underscore as they would in "GamePlay_Complete".
  if (name.size() <= head.size() + tail.size() || name.rfind(head, 0) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return "";
  return name.substr(head.size(), name.size() - head.size() - tail.size());
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string ReportText(const std::vector<services::StoredEvent>& rows) {
  // The map sorts by session id, so this list keeps the order in which the sessions first appear
  // in the rows; the numbers in the first column follow it.
  std::vector<std::string> order;
  std::map<std::string, Session> sessions;
  for (const auto& r : rows) {
    auto [it, fresh] = sessions.try_emplace(r.session);
    Session& s = it->second;
    if (fresh) {
      order.push_back(r.session);
      // Without this the default 0 would win each later std::min and the session would start at
      // the epoch.
      s.first = r.at;
    }
    s.first = std::min(s.first, r.at);
    // `run_time` is a position within the run, so the largest one is the time played; adding them
    // up would count the same seconds again and again.
    s.played = std::max(s.played, r.run_time);
    if (r.service == "event_log" && r.kind == "event") {
      const std::string patient = TreatedPatient(r.name);
      if (!patient.empty()) ++s.patients[patient];
    }
    if (r.service == "progression" && r.kind == "design" && EndsWith(r.name, "ToolComplete")) ++s.tools;
  }
  std::vector<std::vector<std::string>> table = {
      {"Session", "Started", "Played", "Patients treated", "Tools finished"}};
  double played = 0;
  int treated = 0, tools = 0;
  std::map<std::string, int> all;
  for (size_t i = 0; i < order.size(); ++i) {
    const Session& s = sessions[order[i]];
    played += s.played;
    tools += s.tools;
    for (const auto& [name, n] : s.patients) {
      treated += n;
      all[name] += n;
    }
    table.push_back({std::to_string(i + 1), LocalTime(s.first), Duration(s.played), Patients(s.patients),
                     std::to_string(s.tools)});
  }
  // The totals row is there even with no sessions, reading "0 sessions" and a plain "0" treated
  // without brackets.
  table.push_back(
      {"All", std::to_string(order.size()) + (order.size() == 1 ? " session" : " sessions"), Duration(played),
       std::to_string(treated) + (all.empty() ? "" : " (" + Patients(all) + ")"), std::to_string(tools)});
  std::vector<size_t> width(table[0].size(), 0);
  for (const auto& row : table)
    for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  std::ostringstream out;
  for (size_t r = 0; r < table.size(); ++r) {
    // Rules go under the header and above the totals. With no sessions the totals are row 1, both
    // tests hold for it, and a single rule is drawn.
    if (r == table.size() - 1 || r == 1) {
      for (size_t c = 0; c < width.size(); ++c)
        out << std::string(width[c], '-') << (c + 1 < width.size() ? "  " : "\n");
    }
    for (size_t c = 0; c < width.size(); ++c) {
      const std::string& cell = table[r][c];
      out << cell;
      // The column width is the largest cell size, so the subtraction cannot wrap below zero. The
      // last column gets no padding, which avoids trailing blanks.
      if (c + 1 < width.size()) out << std::string(width[c] - cell.size() + 2, ' ');
    }
    out << "\n";
  }
  return out.str();
}

int PrintReport(const std::string& data_dir, std::ostream& out, std::ostream& err) {
  const std::string path = services::StorePath(data_dir);
  std::error_code ec;
  // The error_code form of exists does not throw, so a path that cannot be examined is reported as
  // having no store.
  if (path.empty() || !std::filesystem::exists(path, ec)) {
    err << "dental-clinic: no analytics have been kept in " << (data_dir.empty() ? "\"\"" : data_dir)
        << " (there is no " << (path.empty() ? "analytics.db" : path) << ")\n";
    return kExitBadInput;
  }
  std::vector<services::StoredEvent> rows;
  std::string error;
  if (!services::ReadStore(path, &rows, &error)) {
    err << "dental-clinic: cannot read the analytics: " << error << "\n";
    return kExitBadInput;
  }
  out << ReportText(rows);
  return kExitOk;
}

}  // namespace app
