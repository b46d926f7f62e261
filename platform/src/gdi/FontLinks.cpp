// Font linking: a character the selected face lacks is drawn and measured from another face
// that has it, as Windows draws Japanese, Chinese and Korean text in a Latin dialog face
// from its linked fonts. The faces are tried in fontconfig's order for the family, by
// their coverage.
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <unordered_map>

#include <kx2/Utf.h>

#include "FontFaces.h"

namespace kx2::gdi {
namespace {

struct Candidate {
  std::shared_ptr<FaceSource> face;
  FcCharSet* coverage;  // held by the font set, which is kept
};

// The faces that may stand in for one family, and the answers already given.
struct Fallbacks {
  std::vector<Candidate> faces;
  std::unordered_map<char32_t, std::shared_ptr<FaceSource>> chosen;
};

struct Links {
  std::mutex lock;
  std::map<std::u16string, Fallbacks> byFamily;
};

Links& TheLinks() {
  static Links* links = new Links;  // font sets are kept for the process's life
  return *links;
}

// fontconfig's faces for the family in its order of preference, each with the characters
// it covers; the family's own faces left out (none of its styles has what it lacks).
Fallbacks ListFallbacks(const std::u16string& family) {
  Fallbacks out;
  const std::vector<std::shared_ptr<FaceSource>> known = AllFaces();
  FcPattern* pattern = FcPatternCreate();
  const std::string name = Utf16ToUtf8(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
  FcPatternDestroy(pattern);
  for (int i = 0; sorted && i < sorted->nfont; ++i) {
    FcChar8* file = nullptr;
    int index = 0;
    FcCharSet* coverage = nullptr;
    if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &coverage) != FcResultMatch)
      continue;
    FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
    const std::string path = reinterpret_cast<const char*>(file);
    for (const auto& face : known) {
      if (face->priv || face->file != path || face->index != (index & 0xFFFF)) continue;
      if (!EqualsI16(face->family, family)) out.faces.push_back(Candidate{face, coverage});
      break;
    }
  }
  // The set owns the character sets the candidates point to.
  if (out.faces.empty() && sorted) FcFontSetDestroy(sorted);
  return out;
}

}  // namespace

std::shared_ptr<FaceSource> FallbackFace(const FaceSource& base, char32_t c) {
  Links& links = TheLinks();
  std::lock_guard<std::mutex> guard(links.lock);
  auto at = links.byFamily.find(base.family);
  if (at == links.byFamily.end()) at = links.byFamily.emplace(base.family, ListFallbacks(base.family)).first;
  Fallbacks& f = at->second;
  auto known = f.chosen.find(c);
  if (known != f.chosen.end()) return known->second;
  std::shared_ptr<FaceSource> face;
  for (const Candidate& candidate : f.faces)
    if (FcCharSetHasChar(candidate.coverage, static_cast<FcChar32>(c))) {
      face = candidate.face;
      break;
    }
  f.chosen.emplace(c, face);
  return face;
}

FontInstance::Linked FontInstance::LinkedGlyph(char32_t c) {
  const unsigned own = GlyphOf(c);
  // Control characters and lone surrogates are never linked: no face draws them.
  if (own || !linkable_ || c < 0x20 || (c >= 0xD800 && c < 0xE000)) return Linked{this, own};
  {
    std::lock_guard<std::mutex> guard(FontLock());
    auto known = linked_.find(c);
    if (known != linked_.end()) return known->second;
  }
  FontInstance* link = LinkFor(c);
  const Linked answer = link ? Linked{link, link->GlyphOf(c)} : Linked{this, 0};
  std::lock_guard<std::mutex> guard(FontLock());
  linked_.emplace(c, answer);
  return answer;
}

FontInstance::Placed FontInstance::PlacedGlyph(char32_t c) {
  if (c < latin_.size()) {
    const uint64_t known = latin_[c].load(std::memory_order_relaxed);
    if (known >> 63) return Placed{this, static_cast<unsigned>((known >> 32) & 0x7FFFFFFF), static_cast<int>(known)};
  }
  const Linked linked = LinkedGlyph(c);
  const Placed placed{linked.font, linked.glyph, linked.font->Advance(linked.glyph)};
  // Each answer is one word, whole or absent, so readers need nothing more than its load.
  if (c < latin_.size() && placed.font == this && placed.glyph <= 0x7FFFFFFF)
    latin_[c].store(uint64_t{1} << 63 | uint64_t{placed.glyph} << 32 | static_cast<uint32_t>(placed.advance),
                    std::memory_order_relaxed);
  return placed;
}

// The linked instance for a character, realised on first need (outside the font lock,
// which realising takes), one per fallback face.
FontInstance* FontInstance::LinkFor(char32_t c) {
  std::shared_ptr<FaceSource> face = FallbackFace(*source, c);
  if (!face) return nullptr;
  {
    std::lock_guard<std::mutex> guard(FontLock());
    for (const auto& link : links_)
      if (link->source == face) return link.get();
  }
  std::shared_ptr<FontInstance> made = RealizeFace(face, request_, deviceScale_, drawing_, this);
  if (!made) return nullptr;
  std::lock_guard<std::mutex> guard(FontLock());
  for (const auto& link : links_)
    if (link->source == face) return link.get();  // another thread made it meanwhile
  links_.push_back(std::move(made));
  return links_.back().get();
}

}  // namespace kx2::gdi
