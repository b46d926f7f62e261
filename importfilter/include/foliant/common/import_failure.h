// Why an import ended: said once, in the message sink (a message box), the thread's error
// record, and so on the host's report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <win/types.h>

namespace foliant {

// Shows the text and makes it the error record's message.
void ReportImportFailure(const std::u16string& text);

// Makes the text the error record's message (code 1, kind 1) without showing it: why a
// probe or an import refused a file, for the host to pass on.
void RecordRefusal(const std::u16string& text);

// "the package has no <entry>: not <what>" ("not an XMind 8 map").
std::u16string MissingEntryText(std::u16string_view entry, std::u16string_view what);
// "the package's entry <entry> is empty".
std::u16string EmptyEntryText(std::u16string_view entry);
// Why an XML entry of `declared` bytes (0: none or empty) was not read whole into memory:
// missing (not <what>), empty, or larger than `limit`.
std::u16string EntrySizeText(std::u16string_view entry, bool present, uint64_t declared, uint64_t limit,
                             std::u16string_view what);
// "the package's entry <entry> is too large (<n> MB; at most <limit> MB are read)".
std::u16string EntryTooLargeText(std::u16string_view entry, uint64_t bytes, uint64_t limit);
// "the root element of <where> is <name>, not <expected>: not <what>".
std::u16string WrongRootText(std::u16string_view where, std::u16string_view name, std::u16string_view expected,
                             std::u16string_view what);
// "the HTML of <what> is nested deeper than <levels> levels" (what: "a note").
std::u16string NestedHtmlText(std::u16string_view what, int levels);

// "The map is nested deeper than <levels> levels."
std::u16string TooDeepText(int levels);

// "The map's pictures and attachments take more than <megabytes> MB."
std::u16string TooLargeText(uint64_t bytes);

// Why the host's parser refused a map's XML: its own text (with line and column), or the
// depth message when it stopped at its nesting limit (a map nests deeper than the
// importer's `levels` long before that).
std::u16string ParseFailureText(LPCWSTR parserError, int levels);

}  // namespace foliant
