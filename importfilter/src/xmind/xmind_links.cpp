// Pictures, hyperlinks and attachments of a topic, and the links between topics that wait
// for the whole workbook.
#include <algorithm>

#include <foliant/common/file_url.h>
#include <foliant/common/guid_text.h>
#include <foliant/common/hyperlink_description.h>
#include <foliant/common/xml_walk.h>

#include "xmind/sheet_reader.h"
#include "xmind/xmind_styles.h"

namespace foliant::xmind {
namespace {

using namespace vantorel;

// Pictures are shown at most 230 by 200 pixels (at 96 DPI, in hundredths of a point).
constexpr int64_t kHostUnitsPerPixelNumerator = 7200;
constexpr int64_t kPixelsPerInch = 96;
// Both limits use the same factor of 7200 / 96 = 75 host units per pixel, so 230 px becomes 230 ×
// 75 and 200 px becomes 200 × 75.
constexpr int64_t kMaxPictureWidth = 230 * kHostUnitsPerPixelNumerator / kPixelsPerInch;   // 17250
constexpr int64_t kMaxPictureHeight = 200 * kHostUnitsPerPixelNumerator / kPixelsPerInch;  // 15000

// The size test runs first, so substr never asks for more than the text holds: "XAP:a" matches
// "xap:", and "xa" does not.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// A package entry named by "xap:" and the path after it; folder levels become "\", as the
// package names its entries.
std::u16string PackageEntry(std::u16string_view href) {
  // Callers only pass text that has passed StartsWithNoCase(…, "xap:"), so dropping four
  // characters drops exactly the scheme: "xap:attachments/a.png" gives "attachments\a.png".
  std::u16string entry(href.substr(4));
  std::replace(entry.begin(), entry.end(), u'/', u'\\');
  return entry;
}

// "C:\..." or "\\host\...".
bool IsAbsoluteWindowsPath(std::u16string_view path) {
  // The length test guards the index reads. "C:\x" and "\\host\x" count as absolute; "C:x" and
  // "docs\a.txt" do not. On a shorter string substr just yields less, so "\" fails the second
  // test.
  return (path.size() >= 3 && path[1] == u':' && path[2] == u'\\') || path.substr(0, 2) == u"\\\\";
}

// 0 left, 1 right, 3 bottom, 2 for anything else.
LONG Placement(LPCWSTR align) {
  // A missing attribute reads as empty and falls through to 2. So does any other value, such as
  // "top" or "Left", because the comparison is exact.
  const std::u16string_view a = align ? align : u"";
  if (a == u"left") return 0;
  if (a == u"right") return 1;
  if (a == u"bottom") return 3;
  return 2;
}

// An image side as the image object holds it, else from the element (pixels); 0 for none.
int64_t PictureSide(IVtlObject* image, USHORT id, IKX2XMLElement* element, std::u16string_view attribute) {
  // A number the image already holds, as a record whose type lies in 2..9, wins over the element's
  // attribute.
  if (const PropertyValue* value = image->GetPropertyRecord(id); value && value->type >= 2 && value->type <= 9)
    return value->i32;
  LPCWSTR pixels = Attribute(element, attribute);
  if (!pixels || !*pixels) return 0;
  // Multiplying before dividing keeps the fraction of a pixel: "461" gives 461 × 7200 / 96 =
  // 34575.
  return static_cast<int64_t>(IntegerFromText(pixels)) * kHostUnitsPerPixelNumerator / kPixelsPerInch;
}

}  // namespace

void SheetReader::ImportPicture(IVtlObject* node, IKX2XMLElement* element) {
  LPCWSTR source = Attribute(element, u"xhtml:src");
  // Only pictures inside the package are imported. Any other source, or no source at all, leaves
  // the topic without a picture.
  if (!source || !StartsWithNoCase(source, u"xap:")) return;
  const std::u16string entry = PackageEntry(source);
  const StoredFile* stored = importer_.StoreEntry(entry.c_str());
  if (!stored) return;
  IVtlFileStore* store = stored->store();
  const ULONG_PTR key = stored->key();
  // The cache knows the picture by the name it was extracted under.
  const std::u16string path = state_.files.TemporaryName(entry);
  kx2::Ref<IVtlResourceCache> cache(state_.application ? state_.application->GetResourceCache() : nullptr);
  // The cached value is looked up before the objects are made. It is handed to RestoreImage at the
  // end on every path past this point, including when making the objects fails.
  const ULONG_PTR cached = cache ? cache->LookupImage(path.c_str()) : 0;

  ObjectRef image = NewObject(kClassImage);
  ObjectRef picture = NewObject(kClassPictureFormat);
  // Sizes and placement are written only once the picture format holds the stored file.
  if (image && picture && SetStoredFile(picture.get(), 0x4000, store, key)) {
    int64_t width = PictureSide(image.get(), kPropImageWidth, element, u"svg:width");
    int64_t height = PictureSide(image.get(), kPropImageHeight, element, u"svg:height");
    // Scaling keeps the aspect ratio and needs both sides. 34500 × 15000 becomes width 17250 and
    // height 15000 × 17250 / 34500 = 7500. 10000 × 30000 becomes 5000 × 15000 through the second
    // test.
    if (width > 0 && height > 0) {
      if (width > kMaxPictureWidth) height = height * kMaxPictureWidth / width, width = kMaxPictureWidth;
      if (height > kMaxPictureHeight) width = width * kMaxPictureHeight / height, height = kMaxPictureHeight;
    }
    // When only one side is known, it is written unscaled and the other side is written as 0. When
    // neither is known, the image's sizes are left as they are.
    if (width || height) {
      SetNumber(image.get(), kPropImageWidth, kPropNumber, static_cast<LONG>(width));
      SetNumber(image.get(), kPropImageHeight, kPropNumber, static_cast<LONG>(height));
      for (USHORT id = 0x4004; id <= 0x4007; ++id) SetNumber(image.get(), id, kPropInt, 0);
    }
    Attach(kRolePicture, image.get());
    model_->SetFormat(0, image.get(), picture.get(), -1);
    ObjectRef format = NewObject(kClassFormat);
    // The placement goes on a separate format applied to the topic, not on the picture, and only
    // when the enum could be set.
    if (SetNumber(format.get(), kPropFormatImagePlacement, kPropEnum, Placement(Attribute(element, u"align"))))
      ApplyFormat(node, format.get());
  }
  if (cache) cache->RestoreImage(path.c_str(), cached);
}

// The href picks the kind of link. A file URL becomes a file or folder link, "xmind:#" is deferred
// to ResolveLinks, "xap:" becomes an attachment, and anything else is written verbatim as a web
// link.
void SheetReader::ImportHyperlink(IVtlObject* node, const std::u16string& href, const std::u16string& title) {
  std::u16string target;
  bool absolute = true;
  int kind = kLinkWeb;
  if (std::optional<std::u16string> local = LocalPathFromFileUrl(href)) {
    target = std::move(*local);
    // A relative local path stays relative and always counts as a file. An absolute path is a file
    // when it holds a dot anywhere, otherwise a folder: "C:\Reports" is a folder,
    // "C:\Reports\a.txt" a file.
    if (!IsAbsoluteWindowsPath(target)) {
      absolute = false;
      kind = kLinkFile;
    } else {
      kind = target.find(u'.') != std::u16string::npos ? kLinkFile : kLinkFolder;
    }
  } else if (StartsWithNoCase(href, u"xmind:#")) {
    // The node and model are shared so they outlive the reading of this sheet. substr(7) keeps
    // just the id after "xmind:#".
    state_.pendingLinks.push_back(
        {ObjectRef::Share(node), href.substr(7), false, kx2::Ref<IVtlModel>::Share(model_.get())});
    return;
  } else if (StartsWithNoCase(href, u"xap:")) {
    ImportAttachment(PackageEntry(href), title);
    return;
  } else {
    target = href;
  }
  const std::u16string description = BuildHyperlinkDescription(target.c_str(), absolute, kind, nullptr, nullptr);
  ObjectRef link = NewObject(kClassHyperlink);
  // Nothing is attached when the description comes back empty or the text cannot be set.
  if (!description.empty() && SetText(link.get(), kPropHyperlinkText, description)) Attach(kRoleHyperlink, link.get());
}

void SheetReader::ImportAttachment(const std::u16string& entry, const std::u16string& title) {
  const StoredFile* stored = importer_.StoreEntry(entry.c_str());
  if (!stored) return;
  // The file's own name is the topic's title in XMind; the package names it by a code.
  std::u16string name = title;
  // Without a title, the last path part names the file. With no "\" in the entry, rfind gives
  // npos, and npos + 1 wraps to 0, so the whole entry is used.
  if (name.empty()) name = entry.substr(entry.rfind(u'\\') + 1);
  ObjectRef attachment = NewObject(kClassAttachment);
  // The three setters run in order and stop at the first failure; the attachment is attached only
  // if all three succeed. The size is clamped so the LONG cast cannot turn negative: 3000000000
  // becomes 2147483647.
  if (attachment && SetText(attachment.get(), 0x4001, name) &&
      SetNumber(attachment.get(), 0x4002, kPropNumber,
                static_cast<LONG>(std::min<uint32_t>(state_.package.GetEntrySize(entry.c_str()), INT32_MAX))) &&
      SetStoredFile(attachment.get(), 0x4003, stored->store(), stored->key()))
    Attach(kRoleAttachment, attachment.get());
}

// Runs once all sheets are read, because a link's target may lie on any sheet.
void SheetReader::ResolveLinks(ImportState& state) {
  for (PendingLink& pending : state.pendingLinks) {
    // A topic id, or a sheet id standing for the sheet's central topic.
    auto linked = [&](const std::u16string& id) {
      auto found = state.linkTargets.find(id);
      return found != state.linkTargets.end() && found->second.topic ? &found->second : nullptr;
    };
    // A topic match wins over a sheet match. An entry without a topic GUID is treated as missing,
    // so the sheet route is tried next.
    const LinkTarget* target = linked(pending.target);
    if (!target)
      if (auto sheet = state.sheetCentralTopics.find(pending.target); sheet != state.sheetCentralTopics.end())
        target = linked(sheet->second);
    if (!target || !pending.model || !pending.topic) continue;
    // The document part is empty when the target has no document GUID, which gives "|{topic}".
    const std::u16string guids = (target->document ? GuidRegistryText(*target->document) : std::u16string()) + u"|" +
                                 GuidRegistryText(*target->topic);
    const std::u16string description =
        BuildHyperlinkDescription(guids.c_str(), true, kLinkCurrent, nullptr,
                                  target->title && !target->title->empty() ? target->title->c_str() : nullptr);
    ObjectRef link = NewObject(kClassHyperlink);
    kx2::Ref<IVtlCursor> cursor(pending.model->GetCursor());
    if (!link || !cursor || description.empty() || !SetText(link.get(), kPropHyperlinkText, description)) continue;
    // The cursor moves to the linking topic so that AttachObject lands there. It then goes back to
    // the node it was on, so later attaches are not redirected.
    ObjectRef previous(cursor->GetCurrentNode());
    if (cursor->SetCurrentNode(0, pending.topic.get(), 0))
      pending.model->AttachObject(0, kRoleHyperlink, link.get(), 0);
    if (previous) cursor->SetCurrentNode(0, previous.get(), 0);
  }
  // Links that found no target are dropped along with the rest, and the list starts empty for the
  // next import.
  state.pendingLinks.clear();
}

}  // namespace foliant::xmind
