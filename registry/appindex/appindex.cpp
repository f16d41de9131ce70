// The five exports of appindex.
//
// Request bodies are built through TinyXML, so every attribute value is
// escaped and a value can never change the request's structure. The body is
// the declaration followed, without a line break, by
//   <Request><SvcId>9</SvcId><Type>xml</Type><Data RequestId="n"><AppItem ... /></Data></Request>
#include "registry/appindex/appindex.h"

#include <tinyxml.h>

#include <cctype>
#include <climits>
#include <new>
#include <string>
#include <vector>

#include "platform/base/xml_file.h"
#include "registry/appindex/app_index_client.h"

namespace {

constexpr int kDone = 0;
constexpr int kReplyNotUsable = 1;
constexpr int kBadArguments = 2;
constexpr int kRequestFailed = 3;
constexpr int kRemoveFailed = 4;

constexpr int kRequestInsert = 1;
constexpr int kRequestRemove = 2;
constexpr int kRequestQuery = 3;

// Decimal number as atoi reads it: leading blanks, a sign, digits up to the
// first other character; no digits give 0. Values beyond the 32-bit range
// are held at its ends.
int decimal(const char* text) {
  if (!text) return 0;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// One AppItem attribute; a value that is not sent is absent.
struct Attribute {
  const char* name;
  std::string value;
};

std::string requestBody(int requestId, const std::vector<Attribute>& attributes) {
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlDeclaration("1.0", "gb2312", ""));
  auto* request = new TiXmlElement("Request");
  document.LinkEndChild(request);
  auto* svcId = new TiXmlElement("SvcId");
  svcId->LinkEndChild(new TiXmlText(std::to_string(kAppIndexServiceId)));
  request->LinkEndChild(svcId);
  auto* type = new TiXmlElement("Type");
  type->LinkEndChild(new TiXmlText("xml"));
  request->LinkEndChild(type);
  auto* data = new TiXmlElement("Data");
  data->SetAttribute("RequestId", requestId);
  request->LinkEndChild(data);
  auto* item = new TiXmlElement("AppItem");
  for (const Attribute& a : attributes) item->SetAttribute(a.name, a.value);
  data->LinkEndChild(item);

  TiXmlPrinter printer;
  printer.SetStreamPrinting();  // no indentation, no line breaks
  document.Accept(&printer);
  return printer.Str();
}

// The number between the first opening tag of "error_code" and the closing
// tag after it; a reply without the element reads as 0.
int errorCode(const std::string& reply) {
  size_t at = 0;
  while ((at = reply.find("<error_code", at)) != std::string::npos) {
    const size_t after = at + 11;
    if (after < reply.size() && (reply[after] == '>' || std::isspace(static_cast<unsigned char>(reply[after])))) {
      break;
    }
    at = after;
  }
  if (at == std::string::npos) return 0;
  const size_t open = reply.find('>', at);
  if (open == std::string::npos) return 0;
  const size_t close = reply.find("</error_code", open + 1);
  return decimal(reply.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1).c_str());
}

// Sends one request; the reply text on success.
bool send(const wchar_t* host, int port, const std::string& body, std::string& reply) {
  AppIndexClient client;
  client.SetServer(host, port);
  return client.Request(body, reply) == 0;
}

int query(const wchar_t* host, int port, const Attribute& key, AppIndexRecord** records, int* count) {
  std::string reply;
  if (!send(host, port, requestBody(kRequestQuery, {key}), reply)) return kRequestFailed;

  TiXmlDocument document;
  if (platform::base::parseXml(document, reply, TIXML_ENCODING_LEGACY) != platform::base::XmlStatus::Ok)
    return kReplyNotUsable;
  const TiXmlElement* root = document.RootElement();
  if (!root) return kReplyNotUsable;

  std::vector<AppIndexRecord> found;
  for (const TiXmlElement* app = root->FirstChildElement("App"); app; app = app->NextSiblingElement("App")) {
    AppIndexRecord record;
    if (const char* v = app->Attribute("AppId")) record.AppId = v;
    if (const char* v = app->Attribute("AppName")) record.AppName = v;
    if (const char* v = app->Attribute("AppPath")) record.AppPath = v;
    if (const char* v = app->Attribute("AppType")) record.AppType = decimal(v);
    found.push_back(std::move(record));
  }
  if (found.empty()) {
    *records = nullptr;
    *count = 0;
    return kDone;
  }
  if (found.size() > static_cast<size_t>(INT_MAX)) return kReplyNotUsable;
  // One array allocation for all records; release_app_index_info frees it.
  AppIndexRecord* array = new (std::nothrow) AppIndexRecord[found.size()];
  if (!array) return kReplyNotUsable;
  for (size_t i = 0; i < found.size(); ++i) array[i] = std::move(found[i]);
  *count = static_cast<int>(found.size());
  *records = array;
  return kDone;
}

}  // namespace

extern "C" {

int insert_update_app_index(const wchar_t* host, int port, const AppIndexRecord* record) {
  if (!host || !record || record->AppId.empty() || record->AppPath.empty()) return kBadArguments;
  std::vector<Attribute> attributes{{"AppId", record->AppId}};
  if (!record->AppName.empty()) attributes.push_back({"AppName", record->AppName});
  attributes.push_back({"AppPath", record->AppPath});
  attributes.push_back({"AppType", std::to_string(record->AppType)});
  std::string reply;
  if (!send(host, port, requestBody(kRequestInsert, attributes), reply)) return kRequestFailed;
  return errorCode(reply) == 0 ? kDone : kRequestFailed;
}

int remove_app_index(const wchar_t* host, int port, const char* appId) {
  if (!host || !appId || !*appId) return kBadArguments;
  std::string reply;
  if (!send(host, port, requestBody(kRequestRemove, {{"AppId", appId}}), reply)) return kRemoveFailed;
  return errorCode(reply) == 0 ? kDone : kRemoveFailed;
}

int query_app_index_by_id(const wchar_t* host, int port, const char* appId, AppIndexRecord** records, int* count) {
  if (!host || !appId || !records || !count) return kBadArguments;
  return query(host, port, {"AppId", appId}, records, count);
}

int query_app_index_by_type(const wchar_t* host, int port, int appType, AppIndexRecord** records, int* count) {
  if (!host || !records || !count) return kBadArguments;
  return query(host, port, {"AppType", std::to_string(appType)}, records, count);
}

void release_app_index_info(AppIndexRecord* records) { delete[] records; }

}  // extern "C"
