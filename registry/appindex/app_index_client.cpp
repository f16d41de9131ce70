/*
 * Forwards requests to a RequestClient made with an empty host and port 80 until SetServer points
 * it elsewhere; Request names the appindex service, copies the reply text and frees the client's
 * buffer.
 */
#include "registry/appindex/app_index_client.h"

#include <cstdlib>
#include <cstring>

#include "client/request/request_client.h"

IClientBase::IClientBase() : client_(std::make_unique<RequestClient>(L"", 80)) {}

IClientBase::~IClientBase() = default;

void IClientBase::SetServer(std::wstring_view host, int port) { client_->SetServer(host, port); }

int IClientBase::Request(std::string_view body, std::string& reply) {
  char* buffer = nullptr;
  int length = 0;
  const int status = client_->Request(body, buffer, length, kAppIndexService);
  if (status == 0 && buffer && length >= 0) {
    buffer[length] = 0;  // the extra byte of the reply buffer
    reply.assign(buffer, std::strlen(buffer));
  }
  // Freed on every path, failures included; freeing null does nothing.
  std::free(buffer);
  return status == 0 && length >= 0 ? 0 : -1;
}
