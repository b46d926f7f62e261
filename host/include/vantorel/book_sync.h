// The host's part of a room's workbook synchronisation. The master grants a member that
// comes to the room its synchronisation: it saves the book (the client's SaveBook), passes the
// book file through the room's HTTP server as an attachment, and sends the grant once the
// server gives that file back. The member, asked by the client to synchronise (event 13),
// downloads the file, hands it to its document and opens it (the client's OpenBook): its map
// is then the master's, with what it applied meanwhile applied again over it.
#pragma once

#include <functional>
#include <string>

#include <hostapi/collab_interfaces.h>
#include <tendril/tendril_interfaces.h>
#include <vantorel/host_export.h>

namespace vantorel {

class VANTOREL_API BookSync {
 public:
  // The room's book is open document `documentNumber`, its file `bookPath` (Windows form):
  // gives the room the document, the book and the path, and starts the book's journal.
  BookSync(IMeetingRoom* room, int documentNumber, const std::u16string& bookPath);
  BookSync(const BookSync&) = delete;
  BookSync& operator=(const BookSync&) = delete;

  // An event the host polled; events of other rooms are left alone.
  void OnEvent(const TendrilUIEvent& event);
  // Opens a book that has come; called on every poll.
  void Poll();
  // As master: grants member `memberNumber` its synchronisation; `pump` runs the host's
  // messages while the server is asked for the book. False when the book could not be saved,
  // the server did not give it back within `wait`, or the grant did not go.
  bool Grant(int memberNumber, const std::function<void()>& pump, int waitMs = 30000);
  // Whether the room's book is the document's: this host was the first in the room, or the
  // master's book has been opened.
  bool Synced() const { return synced_; }

 private:
  void Fetch();
  ItemSelector BookId() const;
  ItemSelector CentralTopic() const;

  IMeetingRoom* room_;
  int document_;
  std::u16string bookPath_;
  LONG id_[4] = {};
  bool master_ = false;
  bool journaling_ = true;
  bool fetching_ = false;
  bool synced_ = false;
};

}  // namespace vantorel
