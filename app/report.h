#pragma once
// `dental-clinic --report`: what the analytics store in the data directory tells a parent, as a table
// of sessions (when each began, how long it was played, the patients treated and the tools finished)
// and their totals.

#include <iosfwd>
#include <string>
#include <vector>

#include "services/event_store.h"

namespace app {

/// The report's text for the rows of a store.
std::string ReportText(const std::vector<services::StoredEvent>& rows);

/// Prints the report of the store in `data_dir`. Returns the program's exit code (2 with one line in
/// `err` when there is no store or it cannot be read).
int PrintReport(const std::string& data_dir, std::ostream& out, std::ostream& err);

}  // namespace app
