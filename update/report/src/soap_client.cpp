// The one SOAP call of the report over the generated gSOAP client.
#include <cstdlib>
#include <cstring>
#include <string>

#include <fennic/Report.h>

#include "soapH.h"
#include "soap_transport.h"

// The envelope's namespaces, in this order; the service's are ours.
// The runtime looks the table up by name, so it leaves the program visibly.
__attribute__((visibility("default"))) SOAP_NMAC struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://www.w3.org/2003/05/soap-envelope", "http://schemas.xmlsoap.org/soap/envelope/", nullptr},
    {"SOAP-ENC", "http://www.w3.org/2003/05/soap-encoding", "http://schemas.xmlsoap.org/soap/encoding/", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"ns1", "http://update.kx2.test/", nullptr, nullptr},
    {"ns2", "http://update.kx2.test/UpdateServiceSoap", nullptr, nullptr},
    {"ns3", "http://update.kx2.test/UpdateServiceSoap12", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

namespace fennic {

namespace {

constexpr char kAction[] = "http://update.kx2.test/GetAllInformation";

int TimeoutMs() {
  const char* value = std::getenv("KX2_FENNIC_TIMEOUT_MS");
  int ms = value && *value ? std::atoi(value) : 0;
  return ms > 0 ? ms : 15000;
}

// The runtime's own header writer, which PostHeader hands every header to.
struct HeaderHook {
  int (*postHeader)(struct soap*, const char*, const char*) = nullptr;
};

// The headers this service expects: a plain SOAP 1.2 content type, the action in a
// SOAPAction header of its own, and the client named as the runtime it was written for.
int PostHeader(struct soap* soap, const char* key, const char* value) {
  auto* hook = static_cast<HeaderHook*>(soap->user);
  if (key && std::strcmp(key, "User-Agent") == 0) return hook->postHeader(soap, key, "gSOAP/2.7");
  if (key && std::strcmp(key, "Content-Type") == 0) {
    int rc = hook->postHeader(soap, key, "application/soap+xml; charset=utf-8");
    if (rc) return rc;
    return hook->postHeader(soap, "SOAPAction", (std::string("\"") + kAction + "\"").c_str());
  }
  return hook->postHeader(soap, key, value);
}

// The SOAP context of one report, with the report's time-outs, transport and headers.
class ReportContext {
 public:
  explicit ReportContext(PrepareSoap prepare) {
    InitReportSoap(&soap_);
    soap_set_namespaces(&soap_, namespaces);
    int timeout = -TimeoutMs() * 1000;  // negative: microseconds
    soap_.connect_timeout = soap_.send_timeout = soap_.recv_timeout = soap_.accept_timeout = timeout;
    soap_.transfer_timeout = 0;
    // The stream keeps the send and receive time-outs from here on.
    UseStreamTransport(&soap_);
    LimitAnswerLength(&soap_);
    hook_.postHeader = soap_.fposthdr;
    soap_.user = &hook_;
    soap_.fposthdr = PostHeader;
    if (prepare) prepare(&soap_);
  }
  ~ReportContext() {
    soap_destroy(&soap_);
    // soap_end without its clearing of the runtime's lookup tables, which soap_done clears
    // again: the call's data is freed once and the tables (48 KB) are cleared once.
    soap_dealloc(&soap_, nullptr);
    soap_done(&soap_);
  }
  ReportContext(const ReportContext&) = delete;
  ReportContext& operator=(const ReportContext&) = delete;

  struct soap* Get() {
    return &soap_;
  }

 private:
  struct soap soap_;
  HeaderHook hook_;
};

// The answer's element, noting whether the body held it: the runtime, which skips what it
// does not know, takes an empty body for an answer, and the report must not.
class ExpectedResponse : public _ns1__GetAllInformationResponse {
 public:
  void* soap_get(struct soap* soap, const char* tag, const char* type) override {
    void* read = _ns1__GetAllInformationResponse::soap_get(soap, tag, type);
    present_ = read != nullptr;
    return read;
  }
  bool Present() const { return present_; }

 private:
  bool present_ = false;
};

}  // namespace

void InitReportSoap(struct soap* soap) { soap_init1(soap, SOAP_C_UTFSTRING); }

// The connection is opened by the call itself, right before the request is sent, and not
// ahead of it while the machine facts are gathered: the server's thread would take the
// connection and then wait for the request, and waking it a second time costs more than
// the few microseconds the facts take (a virtual machine that halts idle processors pays
// tens of microseconds for each wake-up), while a remote service's round trip dwarfs them.
bool SendReport(const ReportArguments& args, DWORD count, const std::string& systemText, const std::string& localeText,
                const std::string& identity, PrepareSoap prepare) {
  if (args.product.empty() || count == 0 || args.version.empty() || args.language.empty()) return false;
  ReportContext context(prepare);
  _ns1__GetAllInformation request;
  ExpectedResponse response;
  ns1__UserOSInfo os;
  os.version = systemText;
  os.language = localeText;
  os.macAddress = identity;
  request.userOSInfo = &os;
  request.isGetAllProductInfo = false;
  ns1__ArrayOfProjectInfoEx projects;
  ns1__ProjectInfoEx project;
  request.projectInfo = &projects;
  project.name = args.product;
  project.version = args.version;
  project.language = args.language;
  project.type = args.type;
  project.useCount = static_cast<int>(count);
  projects.ProjectInfoEx.push_back(&project);
  return soap_call___ns3__GetAllInformation(context.Get(), args.endpoint.c_str(), kAction, &request, &response) ==
             SOAP_OK &&
         response.Present();
}

}  // namespace fennic
