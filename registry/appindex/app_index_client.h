// Request objects of appindex: each owns one request client for the length of
// a call, made without a server and pointed at one through SetServer. Every
// request goes to the service "AppIndexEM".
#pragma once
#include <memory>
#include <string>
#include <string_view>

class RequestClient;

class IClientBase {
 public:
  IClientBase();
  virtual ~IClientBase();
  IClientBase(const IClientBase&) = delete;
  IClientBase& operator=(const IClientBase&) = delete;

  void SetServer(std::wstring_view host, int port);
  // Sends one request body. On 0 `reply` holds the body text up to its first
  // NUL byte; any other result is a failed request.
  int Request(std::string_view body, std::string& reply);

 protected:
  std::unique_ptr<RequestClient> client_;
};

class AppIndexClient : public IClientBase {};

// The service that every appindex request names.
inline constexpr std::string_view kAppIndexService = "AppIndexEM";
// Its service number in the request envelope.
inline constexpr int kAppIndexServiceId = 9;
