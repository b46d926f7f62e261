// The sizes, fonts, colours and brushes a skin draws with, taken from the system or the skin.
#include "ornatex/core/skin_metrics.h"

#include <algorithm>
#include <iterator>

#include <win/gdi_text.h>
#include <win/user_ncmetrics.h>
#include <win/user_system.h>
#include <win/uxtheme.h>

#include "ornatex/core/skin_manager.h"
#include "ornatex/schema/schema.h"
#include "ornatex/schema/skin_class.h"
#include "ornatex/schema/skin_image.h"

namespace {

// The colours a skin without its own system colours gets (index 0 to 30).
constexpr COLORREF kDefaultColors[KTK_METRIC_COLORS] = {
    RGB(192, 192, 192), RGB(58, 110, 165),  RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(180, 180, 180), RGB(0, 0, 255),     RGB(16, 132, 208),  RGB(181, 181, 181), RGB(0, 0, 128),
    RGB(192, 192, 192),
};

// Deletes the old font first so repeated refreshes do not pile up GDI objects; if
// CreateFontIndirectW fails, the slot is left null rather than holding the deleted handle.
void Replace(HFONT& font, const LOGFONTW& logfont) {
  if (font) DeleteObject(font);
  font = CreateFontIndirectW(&logfont);
}

// Same pattern for brushes: the previous brush is deleted before the new one is made, so a
// caller's reference may be deleted by a later refresh.
void Replace(HBRUSH& brush, COLORREF color) {
  if (brush) DeleteObject(brush);
  brush = CreateSolidBrush(color);
}

}  // namespace

// 0xFFFFFFFF is a value RGB never yields, so until the first RefreshMetrics each colour reads as
// not yet known rather than as black.
CKtkSkinManagerMetrics::CKtkSkinManagerMetrics(CKtkSkinManagerSchema* schema) : m_pSchema(schema) {
  std::fill(std::begin(m_colors), std::end(m_colors), 0xFFFFFFFFu);
}

// Frees the three fonts, every per-index brush and the dialog, window and page brushes; each is
// null-checked because a slot is null when never created or when cleared by a refresh without a
// schema.
CKtkSkinManagerMetrics::~CKtkSkinManagerMetrics() {
  for (HFONT* font : {&m_captionFont, &m_smallCaptionFont, &m_menuFont})
    if (*font) DeleteObject(*font);
  for (HBRUSH& brush : m_brushes)
    if (brush) DeleteObject(brush);
  if (m_dialogBrush) DeleteObject(m_dialogBrush);
  if (m_windowBrush) DeleteObject(m_windowBrush);
  if (m_pageBrush) DeleteObject(m_pageBrush);
}

// Builds the brush once and caches it in m_pageBrush until the next RefreshMetrics clears it.
// Without a tab class, an image name, an image or a positive extent, it returns m_dialogBrush
// instead and caches nothing, so a later call tries again.
HBRUSH CKtkSkinManagerMetrics::GetPropertyPageBrush(CKtkSkinManagerClass* tabClass, HWND page) {
  constexpr int kBodyImage = 3007;  // the part's image file
  if (m_pageBrush) return m_pageBrush;
  const std::u16string name = tabClass ? tabClass->GetString(TABP_BODY, 0, kBodyImage) : std::u16string();
  CKtkSkinImage* image = name.empty() ? nullptr : tabClass->GetImage(name);
  const SIZE size = image ? image->GetExtent() : SIZE{0, 0};
  // For example an image reporting a 0 by 16 extent fails here and the dialog brush serves.
  if (size.cx <= 0 || size.cy <= 0) return m_dialogBrush;
  HDC windowDc = GetDC(page);
  HDC memory = CreateCompatibleDC(windowDc);
  HBITMAP texture = CreateCompatibleBitmap(windowDc, size.cx, size.cy);
  // The image is drawn only when both the memory DC and the bitmap were created; otherwise cleanup
  // still runs and the dialog brush is returned.
  if (memory && texture) {
    HGDIOBJ old = SelectObject(memory, texture);
    const RECT whole{0, 0, size.cx, size.cy};
    image->DrawImage(memory, whole, whole, KTK_MARGINS{}, 0xFFFFFFFFu, 0, FALSE);
    // The original bitmap goes back into the DC before the pattern brush is made and before the
    // texture is deleted below, since a bitmap still selected into a DC cannot be deleted.
    SelectObject(memory, old);
    m_pageBrush = CreatePatternBrush(texture);  // the brush keeps its own copy of the pixels
  }
  if (texture) DeleteObject(texture);
  if (memory) DeleteDC(memory);
  ReleaseDC(page, windowDc);
  // Covers a failed CreatePatternBrush as well as the failed DC or bitmap cases.
  return m_pageBrush ? m_pageBrush : m_dialogBrush;
}

// Always drops the cached page brush. Without a schema only the colours follow the system, and all
// per-index brushes are freed and left null; fonts and sizes keep their earlier values. With a
// schema, system fonts and sizes are read first, then overridden from the skin's SYSMETRICS class,
// then every colour and its brush is settled.
void CKtkSkinManagerMetrics::RefreshMetrics() {
  if (m_pageBrush) DeleteObject(m_pageBrush);  // made again from the skin on next use
  m_pageBrush = nullptr;
  if (!m_pSchema) {
    for (int i = 0; i < KTK_METRIC_COLORS; ++i) {
      m_colors[i] = GetSysColor(i);
      if (m_brushes[i]) DeleteObject(m_brushes[i]);
      m_brushes[i] = nullptr;
    }
    return;
  }
  // Stays TRUE until the last line of this method; the no-schema path returns before this and
  // never raises it.
  m_refreshing = TRUE;
  // One class code, looked up once, serves every schema query below.
  const int sys = CKtkSkinManagerSchema::ClassCodeOf(u"SYSMETRICS");

  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof ncm;
  // If the call fails, the fonts from the previous refresh are kept.
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
    Replace(m_captionFont, ncm.lfCaptionFont);
    Replace(m_smallCaptionFont, ncm.lfSmCaptionFont);
    Replace(m_menuFont, ncm.lfMenuFont);
  }
  int border = 1;
  // m_borderMultiplier changes only when SPI_GETBORDER succeeds; otherwise its previous value
  // stays.
  if (SystemParametersInfoW(SPI_GETBORDER, 0, &border, 0)) m_borderMultiplier = border;
  m_cxBorder = GetSystemMetrics(SM_CXBORDER);
  m_cyBorder = GetSystemMetrics(SM_CYBORDER);
  m_cxEdge = GetSystemMetrics(SM_CXEDGE);
  m_cyEdge = GetSystemMetrics(SM_CYEDGE);
  m_cxHScroll = GetSystemMetrics(SM_CXHSCROLL);
  m_cyHScroll = GetSystemMetrics(SM_CYHSCROLL);
  // The second copies start equal to the first; the skin override below sets both again.
  m_cxVScroll = m_cxVScroll2 = GetSystemMetrics(SM_CXVSCROLL);
  m_cyVScroll = GetSystemMetrics(SM_CYVSCROLL);
  m_cyCaption = m_cyCaption2 = GetSystemMetrics(SM_CYCAPTION);
  m_cySmallCaption = m_cySmallCaption2 = GetSystemMetrics(SM_CYSMCAPTION);

  if (m_pSchema->GetApplyOptions() & KTK_APPLY_METRICS) {
    int value = 0;
    // The skin's height, or the system's when the skin has none, plus one. For example,
    // CaptionBarHeight = 23 gives 24; a missing value with a system height of 18 gives 19.
    m_cyCaption = m_cyCaption2 =
        (m_pSchema->GetIntValue(sys, 0, 0, TMT_CAPTIONBARHEIGHT, &value) == S_OK ? value : m_cyCaption) + 1;
    m_cySmallCaption = m_cySmallCaption2 =
        (m_pSchema->GetIntValue(sys, 0, 0, TMT_SMCAPTIONBARHEIGHT, &value) == S_OK ? value : m_cySmallCaption) + 1;
    // Only positive skin values are taken; zero or a negative width keeps the system sizes. The
    // width also becomes the horizontal bar's arrow width.
    if (m_pSchema->GetIntValue(sys, 0, 0, TMT_SCROLLBARWIDTH, &value) == S_OK && value > 0)
      m_cxVScroll = m_cxVScroll2 = m_cxHScroll = value;
    if (m_pSchema->GetIntValue(sys, 0, 0, TMT_SCROLLBARHEIGHT, &value) == S_OK && value > 0)
      m_cyVScroll = m_cyHScroll = value;
    // One LOGFONTW is reused for all three queries; a failed query leaves that font as set from
    // the system above.
    LOGFONTW font{};
    if (m_pSchema->GetFontValue(sys, 0, 0, TMT_CAPTIONFONT, &font) == S_OK) Replace(m_captionFont, font);
    if (m_pSchema->GetFontValue(sys, 0, 0, TMT_SMALLCAPTIONFONT, &font) == S_OK) Replace(m_smallCaptionFont, font);
    if (m_pSchema->GetFontValue(sys, 0, 0, TMT_MENUFONT, &font) == S_OK) Replace(m_menuFont, font);
  }

  // Colour i is read from property TMT_SCROLLBAR + i. When the skin lacks it, the default table
  // entry passes through the schema's colour filters. A brush is remade only when its colour
  // changed or it has none yet, so unchanged colours keep the same handles across refreshes.
  for (int i = 0; i < KTK_METRIC_COLORS; ++i) {
    COLORREF color = 0;
    if (m_pSchema->GetColorValue(sys, 0, 0, TMT_SCROLLBAR + i, &color) != S_OK) {
      color = kDefaultColors[i];
      m_pSchema->ApplyColorFilters(color);
    }
    if (color != m_colors[i] || !m_brushes[i]) {
      m_colors[i] = color;
      Replace(m_brushes[i], color);
    }
  }

  // These shades and the two brushes below follow the colours just settled. Unlike the per-index
  // brushes, the dialog and window brushes are remade on every refresh that has a schema.
  m_light = m_colors[22];
  m_highlight = m_colors[20];
  m_shadow = m_colors[16];
  m_darkShadow = m_colors[21];
  Replace(m_dialogBrush, m_colors[15]);
  Replace(m_windowBrush, m_colors[5]);
  m_refreshing = FALSE;
}

// Out-of-range indices give 0, e.g. 31 or -1.
COLORREF CKtkSkinManagerMetrics::GetColor(int index) const {
  return index >= 0 && index < KTK_METRIC_COLORS ? m_colors[index] : 0;
}

// Out of range gives null, and so does every index after a refresh without a schema.
HBRUSH CKtkSkinManagerMetrics::GetBrush(int index) const {
  return index >= 0 && index < KTK_METRIC_COLORS ? m_brushes[index] : nullptr;
}
