// Links and arrow links: collected during the walk, resolved once every topic exists.
#include "freemind/freemind_reader.h"

#include <basalt/file_io.h>
#include <foliant/host_binding.h>
#include <foliant/property_values.h>
#include <foliant/common/guid_text.h>
#include <foliant/common/hyperlink_description.h>
#include <foliant/common/relationship_properties.h>
#include <foliant/common/topic_text.h>

#include "freemind/link_target.h"

using foliant::freemind::FreemindReader;

namespace {

// Passed to ClassifyLink as its way of asking about a path on disk.
DWORD FileAttributes(const char16_t* path) { return Basalt::Util::FileAndIOUtil::_GetFileAttributes(path); }

// The next search starts after the text just put in, so a replacement that contains `from` is
// never replaced again. For example, "a%20%20b" becomes "a  b".
std::u16string ReplaceAll(std::u16string text, std::u16string_view from, std::u16string_view to) {
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

// Only records the link here: it is resolved after the walk, once every topic exists. This always
// answers 1.
int FreemindReader::CollectNodeLink(ImportBase& context, IVtlObject* topic) {
  IKX2XMLElement* element = context.GetCurrentElement();
  LPCWSTR link = element ? context.GetAttributeText(element, u"LINK") : nullptr;
  // An empty LINK names nothing (read as a path it would be the map's own folder).
  if (link && *link) {
    foliant::PendingLink pending;
    pending.target = link;
    // Shares the topic so it stays alive until ResolveLinks attaches the hyperlink.
    pending.topic = kx2::Ref<IVtlObject>::Share(topic);
    links_.push_back(std::move(pending));
  }
  return 1;
}

// Each step runs only if the one before it succeeded. The hyperlink is attached to the topic that
// SetCurrent makes current.
bool FreemindReader::AttachHyperlink(IVtlObject* topic, const std::u16string& description) {
  PropertyHolder hyperlink(FoliantCreateObject(vantorel::kClassHyperlink));
  return hyperlink && hyperlink.SetPropertyString(vantorel::kPropHyperlinkText, description.c_str()) &&
         SetCurrent(topic) && Attach(vantorel::kRoleHyperlink, hyperlink.Get());
}

bool FreemindReader::ResolveLinks() {
  bool ok = true;
  for (foliant::PendingLink& pending : links_) {
    // Only "%20" is decoded; other escapes stay as written.
    const std::u16string text = ReplaceAll(pending.target, u"%20", u" ");
    auto target = foliant::freemind::ClassifyLink(text, folder_, FileAttributes);
    // A link that cannot be classified, or that names an ID the index lacks, is skipped without
    // counting as a failure.
    if (!target) continue;
    std::u16string description;
    if (target->kind == foliant::kLinkCurrent) {
      IVtlObject* destination = nodes_.Find(target->nodeId);
      if (!destination) continue;
      GUID documentGuid{}, topicGuid{};
      kx2::Ref<IVtlObject> documentObject(model_->GetDocumentObject());
      // A missing document or topic GUID marks the whole pass as failed, but the remaining links
      // are still tried.
      if (!documentObject || !documentObject->GetObjectGuid(&documentGuid) || !destination->GetGuid(&topicGuid)) {
        ok = false;
        continue;
      }
      // The link joins the document GUID and the topic GUID with "|".
      const std::u16string link = foliant::GuidRegistryText(documentGuid) + u"|" + foliant::GuidRegistryText(topicGuid);
      // Starts empty, so the description has no display text if none is written into it.
      WCHAR display[260] = {};
      kx2::Ref<IVtlObject> textObject(TextObjectOf(destination));
      foliant::GetTopicDisplayText(model_.get(), textObject.get(), display, 260);
      description = foliant::BuildHyperlinkDescription(link.c_str(), false, foliant::kLinkCurrent, u"", display);
    } else {
      description = foliant::BuildHyperlinkDescription(target->link.c_str(), target->absolute, target->kind,
                                                       target->subject.c_str(), u"");
    }
    if (!AttachHyperlink(pending.topic.get(), description)) ok = false;
  }
  return ok;
}

// Arrow links are resolved only after the walk, so an arrow may point to a node that comes later
// in the file. The relationship is attached to its source topic, and one failed attach does not
// stop the rest.
bool FreemindReader::ResolveArrowLinks() {
  bool ok = true;
  for (const ArrowLink& arrow : arrowLinks_) {
    IVtlObject* source = nodes_.Find(arrow.source);
    IVtlObject* destination = nodes_.Find(arrow.destination);
    // A link to a node the map does not hold makes nothing.
    if (!source || !destination) continue;
    foliant::RelationshipProperties properties;
    properties.ends[0].topic = source;
    properties.ends[0].arrow = arrow.startArrow;
    properties.ends[1].topic = destination;
    properties.ends[1].arrow = arrow.endArrow;
    // Without a colour that could be parsed, the line keeps the colour RelationshipProperties
    // starts with.
    if (arrow.hasColor) properties.lineColor = arrow.color;
    kx2::Ref<IVtlObject> relationship = foliant::MakeRelationship(model_.get(), properties);
    if (!relationship || !SetCurrent(source) || !Attach(vantorel::kRoleRelationship, relationship.get())) ok = false;
  }
  return ok;
}
