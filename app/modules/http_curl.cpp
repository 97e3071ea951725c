// The uploader's request with libcurl: the upload module's one entry point.

#include <curl/curl.h>

#include <mutex>

#include "services/http.h"

namespace services {

namespace {

// libcurl takes a return other than the size offered as a write error, so claiming all of it drops
// the reply without failing the transfer.
size_t Discard(char*, size_t size, size_t n, void*) {
  return size * n;
}

// A non-zero return makes libcurl abort the transfer, which CurlPostJson then reports as 0. A post
// without `cancel` runs until it ends or times out.
int Progress(void* post, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const HttpPost& p = *static_cast<const HttpPost*>(post);
  return p.cancel && p.cancel(p.context) ? 1 : 0;
}

}  // namespace

long CurlPostJson(const HttpPost& post) {
  static std::once_flag curl_ready;
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return 0;
  const std::string& body = *post.body;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, post.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps only the pointer here, so `*post.body` must stay unchanged until
  // curl_easy_perform returns.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(post.timeout_ms));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(post.timeout_ms));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  // libcurl calls the progress function only while NOPROGRESS is 0; without this line a cancel
  // would go unnoticed.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<HttpPost*>(&post));
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  // A completed exchange passes its status on, so a 404 or a 500 returns as itself, and a redirect
  // is not followed.
  if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return rc == CURLE_OK ? status : 0;
}

}  // namespace services

extern "C" const services::UploadModule dental_upload_module = {&services::CurlPostJson};
