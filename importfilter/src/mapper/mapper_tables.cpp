// The fixed marker and style tables of the three formats.
#include "mapper/mapper_tables.h"

#include <cstddef>

namespace foliant {
namespace {

// One group of markers: each name is matched by position to its icon and, when values is set, to
// its value. count is the length of names, filled in by Markers from the array itself, so it
// cannot drift from the data.
struct MarkerTable {
  LONG group;
  const char16_t* const* names;
  const LONG* icons;
  const LONG* values;  // null: 0 for every name
  int count;
};

// One set of names for a mapper category, each paired by position with the value it stands for.
// Several tables may share one category, as kTextImagePosition does three times in the MindManager
// list.
struct ValueTable {
  int category;
  const char16_t* const* names;
  const LONG* values;
  int count;
};

// Takes the arrays by reference so their lengths are known when compiling: count becomes N, and a
// names list and an icons list of different lengths fail to build. values is a plain pointer, so
// nothing checks its length; it must hold at least N entries, as kMmProgressValues does with nine
// and kXmTaskValues with six.
template <size_t N, size_t M>
constexpr MarkerTable Markers(LONG group, const char16_t* const (&names)[N], const LONG (&icons)[M],
                              const LONG* values = nullptr) {
  static_assert(N == M, "one icon per name");
  return {group, names, icons, values, static_cast<int>(N)};
}

// Both arrays are taken by reference, so a names list and a values list of unequal length fail to
// compile rather than read past an end.
template <size_t N, size_t M>
constexpr ValueTable Values(int category, const char16_t* const (&names)[N], const LONG (&values)[M]) {
  static_assert(N == M, "one value per name");
  return {category, names, values, static_cast<int>(N)};
}

using M = TqResourceMapper;

// ---- MindManager --------------------------------------------------------------------------
const char16_t* const kMmSmileys[] = {u"urn:mindjet:SmileyHappy", u"urn:mindjet:SmileyNeutral",
                                      u"urn:mindjet:SmileyAngry", u"urn:mindjet:SmileySad",
                                      u"urn:mindjet:SmileyScreaming"};
// Matched by position to kMmSmileys: SmileyHappy gets 302, SmileyScreaming 306.
const LONG kMmSmileyIcons[] = {302, 303, 304, 305, 306};
const char16_t* const kMmFlags[] = {u"urn:mindjet:FlagGreen", u"urn:mindjet:FlagYellow", u"urn:mindjet:FlagOrange",
                                    u"urn:mindjet:FlagRed",   u"urn:mindjet:FlagPurple", u"urn:mindjet:FlagBlue",
                                    u"urn:mindjet:FlagBlack"};
const LONG kMmFlagIcons[] = {342, 343, 344, 345, 346, 347, 348};
const char16_t* const kMmPriorities[] = {u"urn:mindjet:Prio1", u"urn:mindjet:Prio2", u"urn:mindjet:Prio3",
                                         u"urn:mindjet:Prio4", u"urn:mindjet:Prio5", u"urn:mindjet:Prio6",
                                         u"urn:mindjet:Prio7", u"urn:mindjet:Prio8", u"urn:mindjet:Prio9"};
// Shared by the priority tables of all three formats, each with nine names, so the n-th priority
// of any format gets icon 100 + n: Prio3, full-3 and priority-3 all give 103.
const LONG kPriorityIcons[] = {101, 102, 103, 104, 105, 106, 107, 108, 109};
// The names are the percentages as text. Each icon is 200 plus the number and each value equals
// it: "35" gives icon 235 and value 35, "100" gives icon 300 and value 100.
const char16_t* const kMmProgress[] = {u"0", u"10", u"25", u"35", u"50", u"65", u"75", u"90", u"100"};
const LONG kMmProgressIcons[] = {200, 210, 225, 235, 250, 265, 275, 290, 300};
const LONG kMmProgressValues[] = {0, 10, 25, 35, 50, 65, 75, 90, 100};
const char16_t* const kMmArrows[] = {u"urn:mindjet:ArrowUp", u"urn:mindjet:ArrowDown", u"urn:mindjet:ArrowLeft",
                                     u"urn:mindjet:ArrowRight"};
const LONG kMmArrowIcons[] = {322, 323, 324, 325};
const char16_t* const kMmSymbols[] = {
    u"urn:mindjet:ThumbsUp",    u"urn:mindjet:ThumbsDown", u"urn:mindjet:QuestionMark", u"urn:mindjet:ExclamationMark",
    u"urn:mindjet:JudgeHammer", u"urn:mindjet:Calendar",   u"urn:mindjet:Dollar",       u"urn:mindjet:Emergency"};
const LONG kMmSymbolIcons[] = {362, 363, 364, 365, 366, 367, 368, 369};

const char16_t* const kMmTopicShapes[] = {u"urn:mindjet:Rectangle", u"urn:mindjet:RoundedRectangle",
                                          u"urn:mindjet:Hexagon",   u"urn:mindjet:Octagon",
                                          u"urn:mindjet:Oval",      u"urn:mindjet:Line",
                                          u"urn:mindjet:Circle",    u"urn:mindjet:None"};
// Values follow no order of the names and need not be unique: Hexagon gives 4 and Octagon 3, while
// Oval and Circle both give 5.
const LONG kMmTopicShapeValues[] = {1, 2, 4, 3, 5, 0, 5, -1};
// Sides, ends and kMmTextImage all register under kTextImagePosition. Left and Top both give 0;
// Right and Bottom both give 2.
const char16_t* const kMmSides[] = {u"urn:mindjet:Left", u"urn:mindjet:Right"};
const LONG kMmSideValues[] = {0, 2};
const char16_t* const kMmEnds[] = {u"urn:mindjet:Top", u"urn:mindjet:Bottom"};
const LONG kMmEndValues[] = {0, 2};
const char16_t* const kMmTextImage[] = {u"urn:mindjet:TextBottomImageTop", u"urn:mindjet:TextTopImageBottom",
                                        u"urn:mindjet:TextRightImageLeft", u"urn:mindjet:TextLeftImageRight"};
const LONG kMmTextImageValues[] = {2, 3, 0, 1};
const char16_t* const kMmBranchLines[] = {
    u"urn:mindjet:Straight",     u"urn:mindjet:Arc",          u"urn:mindjet:Curve", u"urn:mindjet:Elbow",
    u"urn:mindjet:RoundedElbow", u"urn:mindjet:ShearedElbow", u"urn:mindjet:Angle", u"urn:mindjet:None"};
const LONG kMmBranchLineValues[] = {0, 1, 2, 3, 4, 5, 6, -1};
const char16_t* const kMmAlignments[] = {u"urn:mindjet:Inside", u"urn:mindjet:Outside", u"urn:mindjet:Spread",
                                         u"urn:mindjet:Center"};
// Inside and Outside both give 0, so a value read back cannot tell them apart.
const LONG kMmAlignmentValues[] = {0, 0, 2, 1};
const char16_t* const kMmCallouts[] = {u"urn:mindjet:RoundedRectangleBalloon", u"urn:mindjet:RectangleBalloon"};
const LONG kMmCalloutValues[] = {8, 7};
const char16_t* const kMmBoundaries[] = {u"urn:mindjet:Lines",
                                         u"urn:mindjet:Zigzag",
                                         u"urn:mindjet:Scallops",
                                         u"urn:mindjet:Waves",
                                         u"urn:mindjet:CurvedLine",
                                         u"urn:mindjet:SummaryElbow",
                                         u"urn:mindjet:SummaryShearedElbow",
                                         u"urn:mindjet:SummaryArc",
                                         u"urn:mindjet:SummaryCurve"};
const LONG kMmBoundaryValues[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
const char16_t* const kMmDashes[] = {u"urn:mindjet:Solid",       u"urn:mindjet:RoundDot",      u"urn:mindjet:SquareDot",
                                     u"urn:mindjet:Dash",        u"urn:mindjet:DashDot",       u"urn:mindjet:LongDash",
                                     u"urn:mindjet:LongDashDot", u"urn:mindjet:LongDashDotDot"};
const LONG kMmDashValues[] = {0, 1, 2, 3, 4, 6, 7, 8};
const char16_t* const kMmArrowHeads[] = {u"urn:mindjet:NoArrow",      u"urn:mindjet:Arrow",
                                         u"urn:mindjet:OpenArrow",    u"urn:mindjet:StealthArrow",
                                         u"urn:mindjet:DiamondArrow", u"urn:mindjet:OvalArrow"};
const LONG kMmArrowHeadValues[] = {0, 1, 2, 3, 4, 5};
// "urn:mindjet:Left" and "urn:mindjet:Center" also appear in other tables. Each registration
// carries its own category, so one string gives different values per category. Center, for
// example, gives 1 as an alignment, 3 as a horizontal alignment and 2 as an image fit.
const char16_t* const kMmHorizontal[] = {u"urn:mindjet:Left", u"urn:mindjet:Right", u"urn:mindjet:Center"};
const LONG kMmHorizontalValues[] = {1, 2, 3};
const char16_t* const kMmRelationshipLines[] = {u"urn:mindjet:Straight", u"urn:mindjet:Curved", u"urn:mindjet:Angled"};
const LONG kMmRelationshipLineValues[] = {1, 3, 2};
// One name list feeds two categories: kImageFit reads kMmImageFitValues and kImageFlip reads
// kMmImageFlipValues, both six long like the names. FlipXY gives fit 1 and flip 3; StretchFit
// gives fit 3 and flip 0.
const char16_t* const kMmImageFit[] = {u"urn:mindjet:NoFlip", u"urn:mindjet:StretchFit", u"urn:mindjet:FlipXY",
                                       u"urn:mindjet:FlipX",  u"urn:mindjet:FlipY",      u"urn:mindjet:Center"};
const LONG kMmImageFitValues[] = {1, 3, 1, 1, 1, 2};
const LONG kMmImageFlipValues[] = {0, 0, 3, 1, 2, 0};
// Each entry is one whole key of three slash-joined parts and is matched as a single string.
// Different keys may share a value: Bottom/LeftAndRight and Center/AutomaticHorizontal both give
// 0x100, and Middle/Down and Middle/AutomaticVertical both give 0x405.
const char16_t* const kMmLayouts[] = {u"urn:mindjet:Horizontal/urn:mindjet:Center/urn:mindjet:Right",
                                      u"urn:mindjet:Horizontal/urn:mindjet:Bottom/urn:mindjet:Right",
                                      u"urn:mindjet:Horizontal/urn:mindjet:Bottom/urn:mindjet:LeftAndRight",
                                      u"urn:mindjet:Vertical/urn:mindjet:Middle/urn:mindjet:Down",
                                      u"urn:mindjet:Vertical/urn:mindjet:Middle/urn:mindjet:Up",
                                      u"urn:mindjet:Vertical/urn:mindjet:Middle/urn:mindjet:UpAndDown",
                                      u"urn:mindjet:Horizontal/urn:mindjet:Center/urn:mindjet:AutomaticHorizontal",
                                      u"urn:mindjet:Horizontal/urn:mindjet:Bottom/urn:mindjet:AutomaticHorizontal",
                                      u"urn:mindjet:Vertical/urn:mindjet:Middle/urn:mindjet:AutomaticVertical"};
const LONG kMmLayoutValues[] = {0x102, 0x202, 0x100, 0x405, 0x404, 0x403, 0x100, 0x202, 0x405};

// Register goes through these groups in this order. Progress is the only MindManager group that
// passes values; the others leave it null.
const MarkerTable kMindManagerMarkers[] = {
    Markers(301, kMmSmileys, kMmSmileyIcons),   Markers(341, kMmFlags, kMmFlagIcons),
    Markers(99, kMmPriorities, kPriorityIcons), Markers(199, kMmProgress, kMmProgressIcons, kMmProgressValues),
    Markers(321, kMmArrows, kMmArrowIcons),     Markers(361, kMmSymbols, kMmSymbolIcons),
};
// kMmImageFit appears twice here, once per category, each time with its own values array.
const ValueTable kMindManagerValues[] = {
    Values(M::kTopicShape, kMmTopicShapes, kMmTopicShapeValues),
    Values(M::kTextImagePosition, kMmSides, kMmSideValues),
    Values(M::kTextImagePosition, kMmEnds, kMmEndValues),
    Values(M::kTextImagePosition, kMmTextImage, kMmTextImageValues),
    Values(M::kBranchLine, kMmBranchLines, kMmBranchLineValues),
    Values(M::kAlignment, kMmAlignments, kMmAlignmentValues),
    Values(M::kCalloutShape, kMmCallouts, kMmCalloutValues),
    Values(M::kBoundaryShape, kMmBoundaries, kMmBoundaryValues),
    Values(M::kLinePattern, kMmDashes, kMmDashValues),
    Values(M::kArrowHead, kMmArrowHeads, kMmArrowHeadValues),
    Values(M::kHorizontalAlignment, kMmHorizontal, kMmHorizontalValues),
    Values(M::kRelationshipLine, kMmRelationshipLines, kMmRelationshipLineValues),
    Values(M::kImageFit, kMmImageFit, kMmImageFitValues),
    Values(M::kImageFlip, kMmImageFit, kMmImageFlipValues),
    Values(M::kLayout, kMmLayouts, kMmLayoutValues),
};

// ---- FreeMind -----------------------------------------------------------------------------
const char16_t* const kFmSmileys[] = {u"ksmiletris", u"smiley-neutral", u"smiley-angry", u"smily_bad"};
// Four FreeMind names map onto MindManager smiley icons in a different order: smiley-angry takes
// 306 and smily_bad takes 304.
const LONG kFmSmileyIcons[] = {302, 303, 306, 304};
const char16_t* const kFmFlags[] = {u"flag-black", u"flag-blue", u"flag-green", u"flag-orange",
                                    u"flag-pink",  u"flag",      u"flag-yellow"};
// The names are listed alphabetically and the icons are reordered to fit them. Plain "flag" gets
// 345, the same icon as FlagRed in MindManager.
const LONG kFmFlagIcons[] = {348, 347, 342, 344, 346, 345, 343};
const char16_t* const kFmPriorities[] = {u"full-1", u"full-2", u"full-3", u"full-4", u"full-5",
                                         u"full-6", u"full-7", u"full-8", u"full-9"};
const char16_t* const kFmArrows[] = {u"back", u"forward", u"up", u"down"};
// back, forward, up and down give 324, 325, 322 and 323, the icons of MindManager's ArrowLeft,
// ArrowRight, ArrowUp and ArrowDown.
const LONG kFmArrowIcons[] = {324, 325, 322, 323};
const char16_t* const kFmSymbols[] = {u"help", u"yes", u"calendar"};
const LONG kFmSymbolIcons[] = {364, 365, 367};

// FreeMind has no progress group and no value tables, so only these five groups are registered for
// it.
const MarkerTable kFreeMindMarkers[] = {
    Markers(301, kFmSmileys, kFmSmileyIcons),   Markers(341, kFmFlags, kFmFlagIcons),
    Markers(99, kFmPriorities, kPriorityIcons), Markers(321, kFmArrows, kFmArrowIcons),
    Markers(361, kFmSymbols, kFmSymbolIcons),
};

// ---- XMind --------------------------------------------------------------------------------
const char16_t* const kXmSmileys[] = {u"smiley-smile", u"smiley-laugh",   u"smiley-angry",
                                      u"smily-cry",    u"smily-surprise", u"smily-boring"};
// smiley-smile and smiley-laugh both take 302, so two XMind names share one icon.
const LONG kXmSmileyIcons[] = {302, 302, 306, 305, 303, 304};
const char16_t* const kXmFlags[] = {u"flag-green",  u"flag-red",  u"flag-orange",
                                    u"flag-purple", u"flag-blue", u"flag-black"};
const LONG kXmFlagIcons[] = {342, 345, 344, 346, 347, 348};
const char16_t* const kXmPriorities[] = {u"priority-1", u"priority-2", u"priority-3", u"priority-4", u"priority-5",
                                         u"priority-6", u"priority-7", u"priority-8", u"priority-9"};
// Matched by position to kXmTaskIcons and kXmTaskValues: task-quarter gives icon 225 and value 25,
// and task-done gives 300 and 100.
const char16_t* const kXmTasks[] = {u"task-start", u"task-quarter", u"task-half",
                                    u"task-3quar", u"task-done",    u"task-pause"};
// "task-pause" names icon 347, the blue flag of group 341, inside the progress group: kept
// as the host's tables have it.
const LONG kXmTaskIcons[] = {200, 225, 250, 275, 300, 347};
const LONG kXmTaskValues[] = {0, 25, 50, 75, 100, 0};
const char16_t* const kXmSymbols[] = {u"other-calendar", u"other-question", u"other-exclam", u"other-yes", u"other-no"};
const LONG kXmSymbolIcons[] = {367, 364, 365, 362, 363};

const char16_t* const kXmLayouts[] = {
    u"org.xmind.ui.org-chart.down",      u"org.xmind.ui.org-chart.up",         u"org.xmind.ui.tree.right",
    u"org.xmind.ui.tree.left",           u"org.xmind.ui.logic.right",          u"org.xmind.ui.logic.left",
    u"org.xmind.ui.fishbone.leftHeaded", u"org.xmind.ui.fishbone.rightHeaded", u"org.xmind.ui.spreadsheet"};
// tree.right and spreadsheet both give 0x202, and each org-chart direction gives the same value as
// one of MindManager's vertical layouts.
const LONG kXmLayoutValues[] = {0x405, 0x404, 0x202, 0x201, 0x102, 0x101, 0x302, 0x301, 0x202};
const char16_t* const kXmRelationshipLines[] = {u"org.xmind.relationshipShape.angled",
                                                u"org.xmind.relationshipShape.straight",
                                                u"org.xmind.relationshipShape.zigzag"};
// angled and zigzag both give 2.
const LONG kXmRelationshipLineValues[] = {2, 1, 2};
const char16_t* const kXmArrowHeads[] = {u"org.xmind.arrowShape.normal",   u"org.xmind.arrowShape.dot",
                                         u"org.xmind.arrowShape.triangle", u"org.xmind.arrowShape.square",
                                         u"org.xmind.arrowShape.diamond",  u"org.xmind.arrowShape.herringbone",
                                         u"org.xmind.arrowShape.spearhead"};
// Seven shapes share fewer values: normal and spearhead both give 2, triangle and herringbone both
// give 1, and square and diamond both give 4.
const LONG kXmArrowHeadValues[] = {2, 5, 1, 4, 4, 1, 2};
const char16_t* const kXmTopicShapes[] = {u"org.xmind.topicShape.roundedRect",
                                          u"org.xmind.topicShape.rect",
                                          u"org.xmind.topicShape.ellipse",
                                          u"org.xmind.topicShape.diamond",
                                          u"org.xmind.topicShape.underline",
                                          u"org.xmind.topicShape.noBorder",
                                          u"org.xmind.topicShape.callout.roundedRect",
                                          u"org.xmind.topicShape.callout.ellipse"};
// The callout shapes reuse the values of their plain forms: callout.roundedRect gives 2 like
// roundedRect, and callout.ellipse gives 5 like ellipse.
const LONG kXmTopicShapeValues[] = {2, 1, 5, 6, 0, -1, 2, 5};
const char16_t* const kXmBranchLines[] = {u"org.xmind.branchConnection.straight", u"org.xmind.branchConnection.curve",
                                          u"org.xmind.branchConnection.arrowedCurve",
                                          u"org.xmind.branchConnection.elbow", u"org.xmind.branchConnection.none"};
// curve and arrowedCurve both give 1.
const LONG kXmBranchLineValues[] = {0, 1, 1, 3, -1};
const char16_t* const kXmBoundaries[] = {u"org.xmind.boundaryShape.rect",  u"org.xmind.boundaryShape.scallops",
                                         u"org.xmind.boundaryShape.waves", u"org.xmind.boundaryShape.tension",
                                         u"org.xmind.summaryShape.angle",  u"org.xmind.summaryShape.square",
                                         u"org.xmind.summaryShape.round"};
const LONG kXmBoundaryValues[] = {0, 2, 3, 1, 6, 5, 8};
const char16_t* const kXmDashes[] = {u"solid", u"dash", u"dot", u"dash-dot", u"dash-dot-dot"};
// "dash-dot-dot" gives 5, which the host's line patterns do not name (8 is long
// dash-dot-dot): kept as the host's tables have it.
const LONG kXmDashValues[] = {0, 3, 1, 4, 5};

// Registered in the order smileys, flags, priorities, tasks, symbols; tasks is the only XMind
// group that passes values.
const MarkerTable kXMindMarkers[] = {
    Markers(301, kXmSmileys, kXmSmileyIcons),   Markers(341, kXmFlags, kXmFlagIcons),
    Markers(99, kXmPriorities, kPriorityIcons), Markers(199, kXmTasks, kXmTaskIcons, kXmTaskValues),
    Markers(361, kXmSymbols, kXmSymbolIcons),
};
const ValueTable kXMindValues[] = {
    Values(M::kLayout, kXmLayouts, kXmLayoutValues),
    Values(M::kRelationshipLine, kXmRelationshipLines, kXmRelationshipLineValues),
    Values(M::kArrowHead, kXmArrowHeads, kXmArrowHeadValues),
    Values(M::kTopicShape, kXmTopicShapes, kXmTopicShapeValues),
    Values(M::kBranchLine, kXmBranchLines, kXmBranchLineValues),
    Values(M::kBoundaryShape, kXmBoundaries, kXmBoundaryValues),
    Values(M::kLinePattern, kXmDashes, kXmDashValues),
};

// Registers every marker table, then every value table, in array order. The first registration the
// mapper refuses ends the call with false. Tables registered before it stay registered, since
// nothing here undoes them.
template <size_t NM, size_t NV>
bool Register(TqResourceMapper& mapper, const MarkerTable (&markers)[NM], const ValueTable (&values)[NV]) {
  // t.count is passed for both count arguments, since each table has exactly as many icons and
  // values as names.
  for (const MarkerTable& t : markers)
    if (!mapper.RegisterMarkers(t.names, t.count, t.count, t.group, t.icons, t.values)) return false;
  for (const ValueTable& t : values)
    if (!mapper.RegisterValues(t.category, t.names, t.count, t.count, t.values)) return false;
  return true;
}

}  // namespace

// Loads the fixed tables of one format into mapper. Returns false as soon as a registration is
// refused, otherwise true.
bool RegisterFormatTables(TqResourceMapper& mapper, int format) {
  switch (format) {
    case TqResourceMapper::kMindManager:
      return Register(mapper, kMindManagerMarkers, kMindManagerValues);
    // Written out instead of calling Register because Register takes a value-table array by
    // reference, and C++ allows no zero-length array to stand for FreeMind's missing value tables.
    // Like Register, it stops at the first refused registration.
    case TqResourceMapper::kFreeMind: {
      for (const MarkerTable& t : kFreeMindMarkers)
        if (!mapper.RegisterMarkers(t.names, t.count, t.count, t.group, t.icons, t.values)) return false;
      return true;
    }
    case TqResourceMapper::kXMind:
      return Register(mapper, kXMindMarkers, kXMindValues);
    default:
      return true;  // no tables: ready and empty
  }
}

}  // namespace foliant
