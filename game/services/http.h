#pragma once
// One HTTP POST of a JSON body, for the uploader. libcurl does it, in the upload module that the program
// loads at the first request (app/modules/modules.h): a run that names no collector never loads it.

#include <string>

namespace services {

struct HttpPost {
  std::string url;
  const std::string* body = nullptr;
  int timeout_ms = 10000;
  /// Asked now and then during the transfer: true cuts it off.
  bool (*cancel)(void* context) = nullptr;
  void* context = nullptr;
};

/// The HTTP status of the answer, or 0 when none came (refused, timed out, cut off, the module missing).
long PostJson(const HttpPost& post);

/// The table of the upload module.
struct UploadModule {
  long (*post_json)(const HttpPost& post);
};

/// The upload module's own request (app/modules/http_curl.cpp).
long CurlPostJson(const HttpPost& post);

}  // namespace services

extern "C" const services::UploadModule dental_upload_module;
