// vantorel collab: co-editing a map with other hosts. The map is imported into a document of
// its own, the collaboration library is loaded as the host loads it, and line commands on
// standard input drive one meeting room; each is answered with one JSON line. The host's
// messages (where the chat room's events run) are pumped before every answer.
#include "commands.h"

#include <algorithm>
#include <climits>
#include <unistd.h>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <kx2/PathMap.h>
#include <kx2/Utf.h>
#include <tendril/tendril_interfaces.h>
#include <vantorel/book_sync.h>
#include <vantorel/collab_book.h>
#include <vantorel/collab_host.h>
#include <hostapi/exports.h>
#include <vantorel/host_api.h>
#include <vantorel/object_census.h>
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

// Reads the next word as a topic's path and finds that topic's selector; false when the word
// is no path or names no topic.
bool ReadTopic(std::istream& in, int doc, std::vector<int>* path, LONG selector[4]) {
  std::string where;
  in >> where;
  return ParsePath(where, path) && TopicSelector(doc, *path, selector);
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
  if (!ParsePath(where, &path) || count < 0) return "{\"ok\":false}";
  int sent = 0;
  for (int i = 0; i < count; ++i) {
    if (EditTopic(room, doc, path, prefix + "-" + std::to_string(i))) ++sent;
    if (every > 0 && (i + 1) % every == 0) {
      Pump();
      room->ForwardToCoEdit(2);
    }
  }
  return "{\"ok\":" + std::string(sent == count ? "true" : "false") + ",\"sent\":" + std::to_string(sent) + "}";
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
    std::cerr << "vantorel: " << file << ": not imported\n";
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
  IXmppMeetingManager* manager = tendril->GetMeetingManager();
  IMeetingRoom* room = nullptr;
  std::unique_ptr<BookSync> book;
  // The host polls the client's events as it pumps its messages: the book synchronisation
  // acts on them at once; `events` answers them.
  std::vector<TendrilUIEvent> polled;
  auto poll = [&] {
    Pump();
    for (;;) {
      TendrilUIEvent e;
      tendril->GetUIService()->PopUIEvent(&e);
      if (e.type == -1) break;
      if (book) book->OnEvent(e);
      polled.push_back(e);
    }
    if (book) book->Poll();
  };

  std::cout << "{\"ready\":true}" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    poll();
    std::stringstream in(line);
    std::string command;
    in >> command;
    std::string answer = "{\"ok\":false}";
    if (command == "join") {
      std::string name;
      in >> name;
      if (!room && !name.empty()) {
        room = manager->FindMeetingRoomById(manager->CreateMeetingRoom(name.c_str()));
        const int id = room->GetInformationUnit()->GetWorkingRoomInfo()->GetId();
        book = std::make_unique<BookSync>(room, doc, BookPath(id));
        answer = "{\"ok\":true,\"room\":" + std::to_string(id) + "}";
      }
    } else if (command == "edit" && room) {
      std::vector<int> path;
      LONG selector[4];
      const bool found = ReadTopic(in, doc, &path, selector);
      std::string text;
      std::getline(in >> std::ws, text);
      if (found) {
        answer = std::string("{\"ok\":") + (EditTopic(room, doc, path, text) ? "true" : "false") + "}";
      }
    } else if (command == "burst" && room) {
      answer = Burst(room, doc, in);
    } else if (command == "lock" && room) {
      std::vector<int> path;
      LONG selector[4];
      if (ReadTopic(in, doc, &path, selector)) {
        ItemSelector item;
        std::copy_n(selector, 4, item.values);
        const int sent = room->GetCoEditManager()->GetItemSender(item)->LockTopic(item, 1);
        answer = std::string("{\"ok\":") + (sent ? "true" : "false") + "}";
      }
    } else if (command == "locked") {
      std::vector<int> path;
      LONG selector[4];
      if (ReadTopic(in, doc, &path, selector)) {
        answer = "{\"ok\":true,\"holder\":" + std::to_string(LockHolder(doc, selector)) + "}";
      }
    } else if (command == "sync" && room) {
      int number = -1;
      in >> number;
      const bool sent = book->Grant(number, poll);
      answer = std::string("{\"ok\":") + (sent ? "true" : "false") + "}";
    } else if (command == "synced" && book) {
      answer = std::string("{\"ok\":true,\"synced\":") + (book->Synced() ? "true" : "false") + "}";
    } else if (command == "selector") {
      std::vector<int> path;
      LONG selector[4];
      if (ReadTopic(in, doc, &path, selector)) {
        answer = "{\"ok\":true,\"selector\":[" + std::to_string(selector[0]) + "," + std::to_string(selector[1]) + "," +
                 std::to_string(selector[2]) + "," + std::to_string(selector[3]) + "]}";
      }
    } else if (command == "process" && room) {
      room->ForwardToCoEdit(2);
      answer = "{\"ok\":true}";
    } else if (command == "events") {
      answer = "{\"ok\":true,\"events\":[" + EventList(polled) + "]}";
      polled.clear();
    } else if (command == "print") {
      std::string tree = "[";
      std::vector<int> path;
      Tree(doc, path, tree);
      answer = "{\"ok\":true,\"topics\":" + tree + "]}";
    } else if (command == "leave" && room) {
      book.reset();
      manager->RemoveMeetingRoom(room);
      room = nullptr;
      answer = "{\"ok\":true}";
    } else if (command == "quit") {
      std::cout << "{\"ok\":true}" << std::endl;
      break;
    }
    std::cout << answer << std::endl;
  }
  book.reset();
  tendril->Uninit();
  destroyTendril();
  DropCollabBooks();
  CloseAllDocuments();
  return 0;
}

}  // namespace vantorel::cli
