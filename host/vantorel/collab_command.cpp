// vantorel collab: co-editing a map with other hosts. The map is imported into a document of
// its own, the collaboration library is loaded as the host loads it, and line commands on
// standard input drive one meeting room; each is answered with one JSON line. Like any host,
// the command runs its message loop all the time (the chat room's events, the server link's
// sockets and the client's timers run there): a reader thread waits for the lines and posts
// each to it, so what a command sent goes out, and what arrives is taken in, while the
// person has not typed the next line yet.
#include "commands.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <kx2/Assert.h>
#include <kx2/PathMap.h>
#include <kx2/Utf.h>
#include <tendril/tendril_interfaces.h>
#include <vantorel/book_sync.h>
#include <vantorel/collab_book.h>
#include <vantorel/collab_host.h>
#include <hostapi/exports.h>
#include <vantorel/host_api.h>
#include <vantorel/object_census.h>
#include <win/kernel.h>
#include <win/module.h>
#include <win/user_message.h>

#include "plugin.h"

namespace vantorel::cli {
namespace {

using GetTendrilFunc = ITendril* (*)();
using DestroyTendrilFunc = void (*)();

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// A refusal, with what was wrong.
std::string Failure(const std::string& reason) { return "{\"ok\":false,\"reason\":" + Quote(reason) + "}"; }

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// "0/1" -> {0, 1}; "" -> the central topic.
bool ParsePath(const std::string& text, std::vector<int>* path) {
  path->clear();
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, '/')) {
    if (part.empty()) continue;
    char* end = nullptr;
    const long v = std::strtol(part.c_str(), &end, 10);
    if (*end || v < 0) return false;
    path->push_back(static_cast<int>(v));
  }
  return true;
}

// The topic tree as [path, text] pairs.
void Tree(int doc, std::vector<int>& path, std::string& out) {
  const std::u16string text = TopicText(doc, path);
  LONG selector[4];
  if (!TopicSelector(doc, path, selector)) return;
  std::string name;
  for (size_t i = 0; i < path.size(); ++i) name += (i ? "/" : "") + std::to_string(path[i]);
  if (out.size() > 1) out += ",";
  out += "[" + Quote(name) + "," + Quote(kx2::Utf16ToUtf8(text)) + "]";
  for (int i = 0;; ++i) {
    path.push_back(i);
    LONG child[4];
    const bool exists = TopicSelector(doc, path, child);
    if (exists) Tree(doc, path, out);
    path.pop_back();
    if (!exists) break;
  }
}

bool ImportInto(const std::string& file, ImportPlugin& plugin) {
  char resolved[PATH_MAX];
  if (!realpath(file.c_str(), resolved)) return false;
  const std::u16string path = kx2::ToWindowsPath(resolved);
  for (const char16_t* name : {u"FREEMIND", u"MINDMANAGER", u"XMIND"}) {
    if (plugin.discoveryFilter(path.c_str(), name))
      return plugin.importExportEx(1, DocumentManager(), path.c_str(), name, 0) != 0;
  }
  return false;
}

// Sets the topic's text and sends it as one edit (begin, data, end); false when the topic is
// missing or the edit did not go.
bool EditTopic(IMeetingRoom* room, int doc, const std::vector<int>& path, const std::string& text) {
  LONG selector[4];
  if (!TopicSelector(doc, path, selector)) return false;
  const std::u16string wide = kx2::Utf8ToUtf16(text);
  SetTopicText(doc, path, wide);
  ItemSelector item;
  std::copy_n(selector, 4, item.values);
  IItemSender* sender = room->GetCoEditManager()->GetItemSender(item);
  ItemData data(kCollabTopicText, EncodeTextValue(wide));
  return sender->BeginEdit() && sender->SendItemData(&data) && sender->EndEdit();
}

// "burst PATH PREFIX COUNT EVERY": COUNT edits of the topic, "PREFIX-0" to "PREFIX-(COUNT-1)",
// processing what arrived (and pumping the chat room's events) after every EVERY edits, as a
// user typing while others edit.
std::string Burst(IMeetingRoom* room, int doc, std::stringstream& in) {
  std::string where, prefix;
  int count = 0, every = 0;
  in >> where >> prefix >> count >> every;
  std::vector<int> path;
  if (!ParsePath(where, &path) || count < 0) return Failure("burst takes PATH PREFIX COUNT EVERY");
  int sent = 0;
  for (int i = 0; i < count; ++i) {
    if (EditTopic(room, doc, path, prefix + "-" + std::to_string(i))) ++sent;
    if (every > 0 && (i + 1) % every == 0) {
      Pump();
      room->ForwardToCoEdit(2);
    }
  }
  if (sent != count)
    return "{\"ok\":false,\"reason\":" + Quote(std::to_string(count - sent) + " edits did not go") +
           ",\"sent\":" + std::to_string(sent) + "}";
  return "{\"ok\":true,\"sent\":" + std::to_string(sent) + "}";
}

// The room's book file: in the host's temporary folder, one per process and room.
std::u16string BookPath(int roomId) {
  const char* folder = std::getenv("TMPDIR");
  const std::string path = std::string(folder && *folder ? folder : "/tmp") + "/vantorel-book-" +
                           std::to_string(::getpid()) + "-" + std::to_string(roomId) + ".etq";
  return kx2::ToWindowsPath(path);
}

std::string EventList(const std::vector<TendrilUIEvent>& events) {
  std::string list;
  for (const TendrilUIEvent& e : events) {
    if (!list.empty()) list += ",";
    list += "[" + std::to_string(e.type) + "," + std::to_string(e.first) + "," + std::to_string(e.second) + "," +
            std::to_string(e.third) + "]";
  }
  return list;
}

// The lines of standard input, read on a thread of their own and handed to the host's
// thread with a posted message that wakes its loop. The lines wait in the queue: a message
// loop run inside a command (the book's grant pumps one) may take the wake-up, never a line.
class LineReader {
 public:
  static constexpr UINT kLineMessage = WM_APP + 0x11;

  LineReader() : queue_(std::make_shared<Queue>()) {
    queue_->host = GetCurrentThreadId();
    thread_ = std::thread([queue = queue_] { Read(*queue); });
  }
  // The reader has ended at `quit` or at the end of the input and is joined; one still
  // waiting for a line (the loop ended on WM_QUIT) is left to end with the process, holding
  // the queue it shares.
  ~LineReader() {
    bool done;
    {
      std::lock_guard<std::mutex> lock(queue_->mutex);
      done = queue_->done;
    }
    if (done)
      thread_.join();
    else
      thread_.detach();
  }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line read, or false when none waits; `ended` is true once input has ended and
  // every line was taken.
  bool Take(std::string* line, bool* ended) {
    std::lock_guard<std::mutex> lock(queue_->mutex);
    *ended = queue_->lines.empty() && queue_->done;
    if (queue_->lines.empty()) return false;
    *line = std::move(queue_->lines.front());
    queue_->lines.pop_front();
    return true;
  }

 private:
  struct Queue {
    DWORD host = 0;
    std::mutex mutex;
    std::deque<std::string> lines;
    bool done = false;  // no line comes after those queued
  };

  // Reads until the input ends or a `quit` line, which ends the session.
  static void Read(Queue& queue) {
    std::string line;
    bool more = true;
    while (more && std::getline(std::cin, line)) {
      std::stringstream words(line);
      std::string first;
      words >> first;
      more = first != "quit";
      Push(queue, &line, !more);
    }
    if (more) Push(queue, nullptr, true);
  }
  static void Push(Queue& queue, std::string* line, bool last) {
    {
      std::lock_guard<std::mutex> lock(queue.mutex);
      if (line) queue.lines.push_back(std::move(*line));
      queue.done = last;
    }
    PostThreadMessageW(queue.host, kLineMessage, 0, 0);
  }

  std::shared_ptr<Queue> queue_;
  std::thread thread_;
};

constexpr const char* kCommandList =
    "join ROOM, edit PATH TEXT, burst PATH PREFIX COUNT EVERY, lock PATH, locked PATH, sync NUMBER, synced, "
    "selector PATH, process, events, print, leave, quit";

// One session's room and book, and the answer to each command line.
class Session {
 public:
  Session(ITendril* tendril, int doc) : tendril_(tendril), doc_(doc), manager_(tendril->GetMeetingManager()) {}
  ~Session() { book_.reset(); }

  // The host's part of every pass of its message loop: the client's events, which the book
  // acts on at once and `events` answers, and a book that has come.
  void Poll() {
    Pump();
    for (;;) {
      TendrilUIEvent e;
      tendril_->GetUIService()->PopUIEvent(&e);
      if (e.type == -1) break;
      if (book_) book_->OnEvent(e);
      Track(e);
      polled_.push_back(e);
    }
    if (book_) book_->Poll();
  }

  std::string Answer(const std::string& line) {
    std::stringstream in(line);
    std::string command;
    in >> command;
    if (command.empty()) return Failure("an empty line; the commands are " + std::string(kCommandList));
    if (command == "join") return Join(in);
    if (command == "locked" || command == "selector") return Topic(command, in);
    if (command == "events") {
      const std::string answer = "{\"ok\":true,\"events\":[" + EventList(polled_) + "]}";
      polled_.clear();
      return answer;
    }
    if (command == "print") {
      std::string tree = "[";
      std::vector<int> path;
      Tree(doc_, path, tree);
      return "{\"ok\":true,\"topics\":" + tree + "]}";
    }
    if (command == "quit") return "{\"ok\":true}";
    const bool known = command == "edit" || command == "burst" || command == "lock" || command == "sync" ||
                       command == "synced" || command == "process" || command == "leave";
    if (!known) return Failure("no command '" + command + "'; the commands are " + kCommandList);
    if (!room_) return Failure(command + ": join a room first (join ROOM)");
    return InRoom(command, in);
  }

 private:
  // Members' numbers as the events give them: 20 (2, number) when one comes, 10 (number)
  // when one goes.
  void Track(const TendrilUIEvent& e) {
    if (e.type == 20 && e.first == 2) members_.insert(e.second);
    if (e.type == 10) members_.erase(e.first);
  }

  std::string Join(std::stringstream& in) {
    std::string name;
    in >> name;
    if (name.empty()) return Failure("join needs a room name, as join trip");
    if (room_) return Failure("already in room " + std::to_string(roomId_) + "; leave it first");
    room_ = manager_->FindMeetingRoomById(manager_->CreateMeetingRoom(name.c_str()));
    if (!room_) return Failure("the room " + name + " could not be made");
    roomId_ = room_->GetInformationUnit()->GetWorkingRoomInfo()->GetId();
    book_ = std::make_unique<BookSync>(room_, doc_, BookPath(roomId_));
    return "{\"ok\":true,\"room\":" + std::to_string(roomId_) + "}";
  }

  // The topic a command names by its path; empty, with `failure` said, when none.
  bool FindTopic(const std::string& command, std::stringstream& in, std::vector<int>* path, LONG selector[4],
                 std::string* failure) {
    std::string where;
    in >> where;
    if (where.empty() || !ParsePath(where, path)) {
      *failure = Failure(command + " needs a topic's path: child indexes from the central topic, as 0/1");
      return false;
    }
    if (!TopicSelector(doc_, *path, selector)) {
      *failure = Failure("no topic at " + where + " (print lists the topics)");
      return false;
    }
    return true;
  }

  std::string Topic(const std::string& command, std::stringstream& in) {
    std::vector<int> path;
    LONG selector[4];
    std::string failure;
    if (!FindTopic(command, in, &path, selector, &failure)) return failure;
    if (command == "locked") return "{\"ok\":true,\"holder\":" + std::to_string(LockHolder(doc_, selector)) + "}";
    return "{\"ok\":true,\"selector\":[" + std::to_string(selector[0]) + "," + std::to_string(selector[1]) + "," +
           std::to_string(selector[2]) + "," + std::to_string(selector[3]) + "]}";
  }

  std::string InRoom(const std::string& command, std::stringstream& in) {
    if (command == "edit") return Edit(in);
    if (command == "burst") return Burst(room_, doc_, in);
    if (command == "lock") return Lock(in);
    if (command == "sync") return Sync(in);
    if (command == "synced")
      return std::string("{\"ok\":true,\"synced\":") + (book_->Synced() ? "true" : "false") + "}";
    if (command == "process") {
      room_->ForwardToCoEdit(2);
      return "{\"ok\":true}";
    }
    KX2_ASSERT(command == "leave");
    book_.reset();
    manager_->RemoveMeetingRoom(room_);
    room_ = nullptr;
    members_.clear();
    return "{\"ok\":true}";
  }

  std::string Edit(std::stringstream& in) {
    std::vector<int> path;
    LONG selector[4];
    std::string failure;
    if (!FindTopic("edit", in, &path, selector, &failure)) return failure;
    std::string text;
    std::getline(in >> std::ws, text);
    if (text.empty()) return Failure("edit needs the topic's new text after its path");
    if (!EditTopic(room_, doc_, path, text)) return Failure("the room's co-editing did not take the edit");
    return "{\"ok\":true}";
  }

  std::string Lock(std::stringstream& in) {
    std::vector<int> path;
    LONG selector[4];
    std::string failure;
    if (!FindTopic("lock", in, &path, selector, &failure)) return failure;
    ItemSelector item;
    std::copy_n(selector, 4, item.values);
    if (!room_->GetCoEditManager()->GetItemSender(item)->LockTopic(item, 1))
      return Failure("the lock request did not go");
    return "{\"ok\":true}";
  }

  std::string Sync(std::stringstream& in) {
    int number = -1;
    if (!(in >> number)) return Failure("sync needs a member's number (events gives [20,2,NUMBER] when one comes)");
    if (!members_.count(number)) {
      std::string known;
      for (int m : members_) known += (known.empty() ? "" : ", ") + std::to_string(m);
      return Failure("no member " + std::to_string(number) + " has come to the room" +
                     (known.empty() ? " yet" : "; the members are " + known) +
                     " (events gives [20,2,NUMBER] when one comes)");
    }
    const char* http = std::getenv("KX2_TENDRIL_HTTP");
    if (!http || !*http) return Failure("the book goes through the HTTP server, and KX2_TENDRIL_HTTP names none");
    if (!book_->Grant(number, [this] { Poll(); }))
      return Failure("the book was not saved, the HTTP server at " + std::string(http) +
                     " did not give it back within 30 s, or the grant did not go");
    return "{\"ok\":true}";
  }

  ITendril* tendril_;
  int doc_;
  IXmppMeetingManager* manager_;
  IMeetingRoom* room_ = nullptr;
  int roomId_ = 0;
  std::unique_ptr<BookSync> book_;
  std::vector<TendrilUIEvent> polled_;
  std::set<int> members_;
};

// The host's message loop until the input ends or `quit`: every line is answered as it
// comes, every message dispatched, and the client polled after each; a timer makes the loop
// poll at least every 50 ms when nothing else comes.
void RunLoop(Session& session) {
  Pump();  // the thread's message queue exists before the reader posts to it
  // Reading standard input would otherwise flush standard output, from the reader's thread.
  std::cin.tie(nullptr);
  LineReader reader;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
  for (;;) {
    session.Poll();
    std::string line;
    bool ended = false;
    bool quit = false;
    while (!quit && reader.Take(&line, &ended)) {
      session.Poll();
      std::cout << session.Answer(line) << std::endl;
      std::stringstream words(line);
      std::string first;
      quit = (words >> first) && first == "quit";
    }
    if (quit || ended) break;
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    DispatchMessageW(&msg);
  }
  KillTimer(nullptr, timer);
}

}  // namespace

int CollabSession(const std::string& file, const std::string& user) {
  ImportPlugin plugin;
  std::string error;
  if (!plugin.Load(&error)) {
    std::cerr << "vantorel: " << error << "\n";
    return 2;
  }
  VtlGetApplication();
  const int doc = OpenDocument(true);
  if (!ImportInto(file, plugin)) {
    std::cerr << "vantorel collab: " << file << ": not imported (vantorel import " << file << " says why)\n";
    return 1;
  }
  HMODULE tendrilModule = LoadLibraryW(u"Tendril.dll");
  auto getTendril = reinterpret_cast<GetTendrilFunc>(
      reinterpret_cast<void*>(tendrilModule ? GetProcAddress(tendrilModule, "GetTendrilInterface") : nullptr));
  auto destroyTendril = reinterpret_cast<DestroyTendrilFunc>(
      reinterpret_cast<void*>(tendrilModule ? GetProcAddress(tendrilModule, "DestroyTendril") : nullptr));
  if (!getTendril || !destroyTendril) {
    std::cerr << "vantorel: the collaboration library cannot be loaded\n";
    return 2;
  }
  SetCollabAccount(true, kx2::Utf8ToUtf16(user));
  SetCollabDocument(true, 0);
  ITendril* tendril = getTendril();
  tendril->SetHostObject(CollabHost());
  {
    Session session(tendril, doc);
    std::cout << "{\"ready\":true}" << std::endl;
    RunLoop(session);
  }
  tendril->Uninit();
  destroyTendril();
  DropCollabBooks();
  CloseAllDocuments();
  return 0;
}

}  // namespace vantorel::cli
