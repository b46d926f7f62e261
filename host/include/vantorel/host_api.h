// The host side of libVantorelApp, for the command-line host and tests: opening documents
// and describing what the modules put into them.
#pragma once

#include <ostream>
#include <string>

#include <hostapi/app_interfaces.h>
#include <vantorel/host_export.h>
#include <vantorel/report_value.h>

namespace vantorel {

// The host's document manager (owned by the application; not released by the caller).
VANTOREL_API IVtlDocumentManager* DocumentManager();
// Opens a new, empty document at the end of the manager's list; its number (1, 2, ...).
VANTOREL_API int OpenDocument(bool acceptsImport = true);
// Number of open documents.
VANTOREL_API int DocumentCount();

// How the models of documents opened from now on treat the objects modules hand them and
// ask them for. Plain (the default) copies: a text or paragraph style, a new topic's format
// and a kept line-and-fill format are the model's own copies, and the text style list's
// entry 0 is a copy of the placed text's style. Strict answers as any host written from the
// interfaces' contract may: entry 0 is the placed text's own style object, and the object
// handed over is kept itself (an object handed to two targets is the same object in both);
// only an applied format is merged as a deep copy. An import that reads the same in both
// modes relies on neither. The first document takes its default from the environment:
// VANTOREL_STRICT_HOST=1 is strict.
VANTOREL_API void SetStrictModel(bool strict);
VANTOREL_API bool StrictModel();

struct DescribeOptions {
  // Folder of the imported map in Windows form with its trailing backslash: paths below it
  // are printed relative to it.
  std::u16string mapFolder;
  // Topics named by where they stand rather than by their texts: child indexes from the
  // central topic joined by "/" ("" the central topic, "0/1" the second child of its first),
  // as `vantorel collab` names them. Titles repeat, hold line breaks or are empty; a place
  // names one topic whatever the texts.
  bool indexPaths = false;
};

// Every open document: its title and template, its topic tree with what is attached to
// each topic, its object table (what the modules added to it), and its relationships,
// boundaries and summaries with their ends shown as topic paths.
VANTOREL_API Value DescribeDocuments(const DescribeOptions& options);
// The same description printed to `out` (as JSON or as the indented tree) with `head`'s
// members before "documents", the text FormatJson or FormatTree gives for the whole, but
// written topic by topic: a large map's description is never held whole.
VANTOREL_API void WriteDocuments(const DescribeOptions& options, const Value& head, bool json, std::ostream& out);

// Helpers for the printed forms: UTF-16 to UTF-8, lone surrogates becoming U+FFFD.
VANTOREL_API std::string PrintableUtf8(std::u16string_view text);

}  // namespace vantorel
