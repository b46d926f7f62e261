// The MSXML document stand-in: creation through COM, building, queries, attributes, node
// lifetime, the XML declaration node, loading from bytes and text, saving.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kx2/Ref.h"
#include "win/com.h"
#include "win/kernel.h"
#include "win/msxml.h"

namespace msxml_dom_test {

namespace {

// A BSTR for the length of one call.
struct Bstr {
  // Allocates with SysAllocString and frees in the destructor, so a temporary Bstr(u"...") written
  // inside a call stays alive until that whole expression has finished.
  explicit Bstr(const char16_t* s) : b(SysAllocString(s)) {}
  ~Bstr() { SysFreeString(b); }
  operator BSTR() const { return b; }  // NOLINT
  BSTR b;
};

using kx2::Ref;

// Copies exactly SysStringLen characters, so embedded nulls are kept, then frees the BSTR. A null
// BSTR gives an empty string.
std::u16string Take(BSTR b) {
  std::u16string s(b ? b : u"", b ? SysStringLen(b) : 0);
  SysFreeString(b);
  return s;
}

// Returns a raw pointer that holds one reference, which callers pass to Ref::reset. If creation
// fails, the expectation records it and the function returns null.
IXMLDOMDocument* NewDocument() {
  IXMLDOMDocument* doc = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                             reinterpret_cast<void**>(&doc)),
            S_OK);
  return doc;
}

TEST(MsxmlDom, BuildQueryAndSave) {
  // Flipping the lowest bit of Data1 gives a class id that differs from the document's. It must be
  // refused as not registered.
  IID unknownClass = CLSID_DOMDocument;
  unknownClass.Data1 ^= 1;
  void* none = nullptr;
  EXPECT_EQ(CoCreateInstance(unknownClass, nullptr, CLSCTX_ALL, IID_IUnknown, &none), REGDB_E_CLASSNOTREG);

  Ref<IXMLDOMDocument> doc;
  doc.reset(NewDocument());
  ASSERT_NE(doc.get(), nullptr);
  Ref<IXMLDOMElement> root, child, other;
  ASSERT_EQ(doc->createElement(Bstr(u"resource"), root.put()), S_OK);
  // A name with a space is not a valid element name, so creation fails with E_FAIL.
  EXPECT_EQ(doc->createElement(Bstr(u"bad name"), other.put()), E_FAIL);
  ASSERT_EQ(doc->appendChild(root.get(), nullptr), S_OK);
  // The id is set as a VT_I4 integer, but the query below compares it with the string "7". The
  // test therefore relies on the integer being stored as its decimal text.
  for (int id : {7, 8}) {
    Ref<IXMLDOMElement> s;
    ASSERT_EQ(doc->createElement(Bstr(u"string"), s.put()), S_OK);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    ASSERT_EQ(s->setAttribute(Bstr(u"id"), v), S_OK);
    // The text is stored as given. get_text later returns "seven & <7>" unescaped.
    ASSERT_EQ(s->put_text(Bstr(id == 7 ? u"seven & <7>" : u"eight")), S_OK);
    ASSERT_EQ(root->appendChild(s.get(), nullptr), S_OK);
  }
  Ref<IXMLDOMNode> found, missing;
  ASSERT_EQ(root->selectSingleNode(Bstr(u"string[@id = \"7\"]"), found.put()), S_OK);
  BSTR text = nullptr;
  ASSERT_EQ(found->get_text(&text), S_OK);
  EXPECT_EQ(Take(text), u"seven & <7>");
  // A query with no match is not an error: it returns S_FALSE and leaves the out pointer null.
  EXPECT_EQ(root->selectSingleNode(Bstr(u"string[@id = \"9\"]"), missing.put()), S_FALSE);
  EXPECT_EQ(missing.get(), nullptr);
  Ref<IXMLDOMNodeList> all;
  // A malformed expression fails with E_FAIL and does not return an empty list.
  EXPECT_EQ(root->selectNodes(Bstr(u"[[["), all.put()), E_FAIL);
  // "*" selects both element children of root, so the length is 2.
  ASSERT_EQ(root->selectNodes(Bstr(u"*"), all.put()), S_OK);
  LONG length = 0;
  all->get_length(&length);
  EXPECT_EQ(length, 2);

  // A removed node stays usable; a replaced text does not free the old text node.
  Ref<IXMLDOMNode> firstText;
  // firstText keeps the old text node alive across put_text below. Reading it afterwards shows the
  // old value.
  ASSERT_EQ(found->get_firstChild(firstText.put()), S_OK);
  ASSERT_EQ(found->put_text(Bstr(u"new")), S_OK);
  ASSERT_EQ(firstText->get_text(&text), S_OK);
  EXPECT_EQ(Take(text), u"seven & <7>");
  // found is detached from root but still referenced here. Its serialization carries the text set
  // after it was fetched.
  ASSERT_EQ(root->removeChild(found.get(), nullptr), S_OK);
  ASSERT_EQ(found->get_xml(&text), S_OK);
  EXPECT_EQ(Take(text), u"<string id=\"7\">new</string>");

  // The declaration is a processing instruction among the document's children.
  Ref<IXMLDOMProcessingInstruction> pi;
  ASSERT_EQ(doc->createProcessingInstruction(Bstr(u"xml"), Bstr(u"version=\"1.0\" encoding=\"UTF-8\""), pi.put()),
            S_OK);
  Ref<IXMLDOMNode> first;
  // The document's only child at this point is root, so inserting before it puts the declaration
  // first.
  ASSERT_EQ(doc->get_firstChild(first.put()), S_OK);
  VARIANT before;
  VariantInit(&before);
  before.vt = VT_UNKNOWN;
  before.punkVal = first.get();
  ASSERT_EQ(doc->insertBefore(pi.get(), before, nullptr), S_OK);
  ASSERT_EQ(doc->get_xml(&text), S_OK);
  // String 7 was removed above, so only string 8 remains. The output has a newline after the
  // declaration and another at the end.
  EXPECT_EQ(Take(text),
            u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resource><string id=\"8\">eight</string></resource>\n");

  // Saved into a stream and loaded back as bytes.
  IStream* stream = nullptr;
  // TRUE makes the stream own its memory, so releasing the stream also frees that memory.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  VARIANT target;
  VariantInit(&target);
  target.vt = VT_UNKNOWN;
  target.punkVal = stream;
  ASSERT_EQ(doc->save(target), S_OK);
  LARGE_INTEGER zero{};
  // save leaves the position at the end of the stream. load reads from the current position, so
  // without the rewind it would find no bytes.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  Ref<IXMLDOMDocument> again;
  again.reset(NewDocument());
  VARIANT_BOOL ok = VARIANT_FALSE;
  EXPECT_EQ(again->load(target, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  // Releasing the stream here shows that the loaded document keeps no dependence on it.
  stream->Release();
  Ref<IXMLDOMElement> loadedRoot;
  ASSERT_EQ(again->get_documentElement(loadedRoot.put()), S_OK);
  Ref<IXMLDOMNamedNodeMap> attributes;
  Ref<IXMLDOMNode> string8, id;
  ASSERT_EQ(loadedRoot->get_firstChild(string8.put()), S_OK);
  ASSERT_EQ(string8->get_attributes(attributes.put()), S_OK);
  ASSERT_EQ(attributes->getNamedItem(Bstr(u"id"), id.put()), S_OK);
  ASSERT_EQ(id->get_text(&text), S_OK);
  // The attribute read back from the bytes carries the decimal text of the integer id.
  EXPECT_EQ(Take(text), u"8");
}

TEST(MsxmlDom, LoadingText) {
  struct Case {
    const char16_t* xml;
    bool ok;
  } cases[] = {
      {u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\u00e9</a>", true},  // the text is Unicode already
      {u"<a><b></a>", false},
      {u"<!DOCTYPE a SYSTEM \"http://example.invalid/a.dtd\"><a>x</a>", true},  // nothing fetched
      {u"", false},
  };
  for (const Case& c : cases) {
    Ref<IXMLDOMDocument> doc;
    doc.reset(NewDocument());
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(doc->loadXML(Bstr(c.xml), &ok), c.ok ? S_OK : S_FALSE);
    EXPECT_EQ(ok, c.ok ? VARIANT_TRUE : VARIANT_FALSE);
    Ref<IXMLDOMElement> root;
    EXPECT_EQ(doc->get_documentElement(root.put()), c.ok ? S_OK : S_FALSE);
  }
  // Bytes are read in their own encoding.
  const char latin1[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>";
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, sizeof latin1 - 1);
  std::memcpy(bytes->pvData, latin1, sizeof latin1 - 1);
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_ARRAY | VT_UI1;
  source.parray = bytes;
  Ref<IXMLDOMDocument> doc;
  doc.reset(NewDocument());
  VARIANT_BOOL ok;
  ASSERT_EQ(doc->load(source, &ok), S_OK);
  VariantClear(&source);
  BSTR text;
  ASSERT_EQ(doc->get_text(&text), S_OK);
  EXPECT_EQ(Take(text), u"\u00e9");
}

}  // namespace

}  // namespace msxml_dom_test
