// The kit's XML documents and the refusing element factory.
#include <vantorel/testkit_xml.h>

#include <new>
#include <set>

#include <kx2/Utf.h>
#include <hostapi/exports.h>

#include "core/census.h"

namespace vantorel::testkit {
namespace {

using vantorel::detail::Ref;
using vantorel::detail::RefCounted;

// Passes every operation to the document it wraps, except that it makes no element whose
// name the test refused.
class RefusingDocument : public RefCounted<IKX2XMLDocument> {
 public:
  // inner_ holds the wrapped document until Dispose resets it.
  explicit RefusingDocument(IKX2XMLDocument* inner) : inner_(Ref<IKX2XMLDocument>::Share(inner)) {}
  const char* Kind() const override { return "kit refusing XML factory"; }

  void Refuse(std::u16string name) { refused_.insert(std::move(name)); }

  // Node operations answer for the wrapped document, so parent, child and owner queries return the
  // inner document's objects, never this wrapper.
  LPCWSTR GetNodeName() override { return inner_->GetNodeName(); }
  LPCWSTR GetNodeValue() override { return inner_->GetNodeValue(); }
  IKX2XMLNode* GetParentNode() override { return inner_->GetParentNode(); }
  LONG GetNodeType() override { return inner_->GetNodeType(); }
  IKX2XMLDocument* GetOwnerDocument() override { return inner_->GetOwnerDocument(); }
  IKX2XMLNodeList* GetChildNodes() override { return inner_->GetChildNodes(); }
  IKX2XMLNode* GetFirstChild() override { return inner_->GetFirstChild(); }
  IKX2XMLNode* GetLastChild() override { return inner_->GetLastChild(); }
  IKX2XMLNode* GetPreviousSibling() override { return inner_->GetPreviousSibling(); }
  IKX2XMLNode* GetNextSibling() override { return inner_->GetNextSibling(); }
  BOOL HasChildNodes() override { return inner_->HasChildNodes(); }
  BOOL AppendChild(IKX2XMLNode* child) override { return inner_->AppendChild(child); }
  BOOL RemoveChild(IKX2XMLNode* child) override { return inner_->RemoveChild(child); }
  LPCWSTR GetXml() override { return inner_->GetXml(); }

  IKX2XMLElement* GetDocumentElement() override { return inner_->GetDocumentElement(); }
  // A refused name is matched exactly: after RefuseElement(u"point"), CreateElement(u"point")
  // answers null while u"Point" still reaches the inner document. A null name skips the check and
  // is passed on.
  IKX2XMLElement* CreateElement(LPCWSTR name) override {
    if (name && refused_.count(name)) return nullptr;
    return inner_->CreateElement(name);
  }
  // The namespace plays no part: refusing a local name refuses it in every namespace.
  IKX2XMLElement* CreateElementNS(LPCWSTR ns, LPCWSTR name) override {
    if (name && refused_.count(name)) return nullptr;
    return inner_->CreateElementNS(ns, name);
  }
  IKX2XMLNode* CreateTextNode(LPCWSTR text) override { return inner_->CreateTextNode(text); }
  BOOL SetDocumentElement(IKX2XMLElement* root) override { return inner_->SetDocumentElement(root); }

 protected:
  // Dropping the inner document here ends the wrapper's hold on it when the wrapper itself goes.
  void Dispose() override { inner_.reset(); }

 private:
  Ref<IKX2XMLDocument> inner_;
  std::set<std::u16string> refused_;
};

IKX2XMLFactory* Factory() { return VtlGetApplication()->GetXMLFactory(); }

}  // namespace

XmlKit::XmlKit() : document_(nullptr), root_(nullptr), refusing_(nullptr) {
  // Holding the factory in a Ref drops it when the constructor ends; the document and root stay in
  // the kit's raw pointers.
  Ref<IKX2XMLFactory> factory = Ref<IKX2XMLFactory>(Factory());
  document_ = factory->CreateDocument();
  root_ = document_->CreateElement(u"root");
  document_->SetDocumentElement(root_);
  // The wrapper is made after the root is installed, so elements it passes through land in a
  // document that already has its root.
  refusing_ = new RefusingDocument(document_);
}

XmlKit::~XmlKit() {
  // Released in reverse order of making: the wrapper first, so its hold on the document ends
  // before the kit's own root and document references go.
  refusing_->Release();
  root_->Release();
  document_->Release();
}

// The cast holds because refusing_ is only ever the RefusingDocument the constructor made.
void XmlKit::RefuseElement(std::u16string name) { static_cast<RefusingDocument*>(refusing_)->Refuse(std::move(name)); }

std::string XmlKit::Xml(IKX2XMLNode* node) {
  // A null node, or a node whose GetXml answers null, gives an empty string.
  if (!node) return {};
  LPCWSTR text = node->GetXml();
  return text ? kx2::Utf16ToUtf8(text) : std::string();
}

// The parser and parsed document are released on return; the returned element still keeps its tree
// alive, since every node object holds its document's handle. A parser that cannot be made, or
// text that is not well-formed, answers null.
IKX2XMLElement* XmlKit::Parse(std::string_view xml) {
  Ref<IKX2XMLFactory> factory = Ref<IKX2XMLFactory>(Factory());
  Ref<IKX2XMLParser> parser = Ref<IKX2XMLParser>(factory->CreateParser());
  if (!parser) return nullptr;
  Ref<IKX2XMLDocument> doc =
      Ref<IKX2XMLDocument>(parser->Parse(reinterpret_cast<const BYTE*>(xml.data()), static_cast<ULONG>(xml.size())));
  return doc ? doc->GetDocumentElement() : nullptr;
}

}  // namespace vantorel::testkit
