// The server link on loopback against plain sockets: 100,000 packets of 1 KiB queued through a
// room's link and written by the reactor thread, beside a blocking send loop of the same bytes;
// and the same stream read by the link and dispatched (type 14), beside a recv loop that frames
// the packets with memcpy.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <tendril/link_testing.h>
#include <tendril/packet.h>
#include <tendril/rooms_testing.h>
#include <tendril/tendril_interfaces.h>
#include <vantorel/collab_host.h>
#include <hostapi/exports.h>

namespace {

constexpr int kPackets = 100000;
constexpr int32_t kBody = 1024;
constexpr size_t kFrame = 12 + kBody;

std::vector<unsigned char> Frame(int32_t type, const std::string& body) {
  std::vector<unsigned char> frame(12 + body.size());
  TDRL::StoreInt32LE(frame.data(), type);
  TDRL::StoreInt32LE(frame.data() + 4, 0);
  TDRL::StoreInt32LE(frame.data() + 8, static_cast<int32_t>(body.size()));
  std::memcpy(frame.data() + 12, body.data(), body.size());
  return frame;
}

// The stream of the read benchmark: 100,000 type-14 packets, then a type 13 naming the room.
std::vector<unsigned char> Stream() {
  std::vector<unsigned char> stream;
  const auto packet = Frame(14, std::string(kBody, 'p'));
  stream.reserve(packet.size() * kPackets + 64);
  for (int i = 0; i < kPackets; ++i) stream.insert(stream.end(), packet.begin(), packet.end());
  const auto marker = Frame(13, std::string("bench\0", 6));
  stream.insert(stream.end(), marker.begin(), marker.end());
  return stream;
}

// One loopback connection at a time: drains what it is sent, or sends the stream.
class Server {
 public:
  // sin_port stays 0 after value-initialising the address, so bind takes any free loopback port;
  // getsockname reads the chosen port back into port_ for Port() to hand to clients.
  Server() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  // The connection thread is joined before the listener closes, because that thread may still be
  // blocked in accept on listener_.
  ~Server() {
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  uint16_t Port() const { return port_; }

  // Accepts one connection and counts what arrives until `bytes` have.
  void Drain(size_t bytes) {
    // Assigning a new thread to a std::thread that is still joinable would call std::terminate, so
    // any earlier Drain or Source thread is joined first; this is why the Server serves one
    // connection at a time.
    if (thread_.joinable()) thread_.join();
    received_ = 0;
    thread_ = std::thread([this, bytes] {
      const int fd = ::accept(listener_, nullptr, nullptr);
      std::vector<char> buffer(1 << 16);
      size_t total = 0;
      // The loop ends when `bytes` have arrived or the peer ends the connection (recv returns 0 or
      // an error). received_ can therefore come out below `bytes`, and callers compare it with the
      // count they expected after Join.
      while (total < bytes) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        total += static_cast<size_t>(n);
      }
      received_ = total;
      ::close(fd);
    });
  }
  // Accepts one connection and sends it the bytes, then waits for it to close.
  void Source(const std::vector<unsigned char>* bytes) {
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread([this, bytes] {
      const int fd = ::accept(listener_, nullptr, nullptr);
      ::send(fd, bytes->data(), bytes->size(), MSG_NOSIGNAL);
      char c;
      // This thread does not close its end until the client closes, so everything sent stays
      // readable; the loop ends when recv returns 0.
      while (::recv(fd, &c, 1, 0) > 0) {}
      ::close(fd);
    });
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // received_ is atomic because the drain thread writes it while the benchmark thread reads it,
  // normally after Join.
  size_t Received() const { return received_; }

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<size_t> received_{0};
};

// The result of connect is not checked; the descriptor is returned either way.
int Connect(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

struct Room {
  // The server address goes into the environment before any tendril call below, and the destructor
  // unsets it last.
  explicit Room(uint16_t port) {
    ::setenv("KX2_TENDRIL_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    VtlGetApplication();
    vantorel::SetCollabAccount(true, u"ann@example.org");
    tendril = GetTendrilInterface();
    tendril->SetHostObject(vantorel::CollabHost());
    IXmppMeetingManager* manager = tendril->GetMeetingManager();
    room = manager->FindMeetingRoomById(manager->CreateMeetingRoom("bench"));
    // The room is given a raw pointer to the channel. The destructor clears that pointer on the
    // room before resetting the channel, so the room never holds a pointer to a destroyed channel.
    channel = std::make_unique<TDRL::TestLinkChannel>(room);
    TDRL_SetRoomSenderForTest(room, channel.get());
  }
  ~Room() {
    TDRL_SetRoomSenderForTest(room, nullptr);
    channel.reset();
    tendril->Uninit();
    DestroyTendril();
    ::unsetenv("KX2_TENDRIL_SERVER");
  }
  // True only if Connect returns 0, WaitSettled(10000) succeeds and the channel then reports
  // itself open.
  bool Open() { return channel->Connect() == 0 && channel->WaitSettled(10000) && channel->IsOpen(); }

  ITendril* tendril = nullptr;
  IMeetingRoom* room = nullptr;
  std::unique_ptr<TDRL::TestLinkChannel> channel;
};

// The opening packet of the room "bench" and the user "ann".
constexpr size_t kOpening = 12 + 6 + 8;

void LinkWrites(benchmark::State& state) {
  Server server;
  const std::string body(kBody, 'w');
  for (auto _ : state) {
    state.PauseTiming();
    // The drain expects the opening packet and then every frame: 26 + 1,036 × 100,000 =
    // 103,600,026 bytes. It is started before the room exists, so the accept is already waiting
    // when the link connects.
    server.Drain(kOpening + kFrame * kPackets);
    auto room = std::make_unique<Room>(server.Port());
    if (!room->Open()) state.SkipWithError("the link did not open");
    state.ResumeTiming();
    for (int i = 0; i < kPackets; ++i) {
      TDRL::Packet packet;
      TDRL::CreatePacket(14, 0, body.data(), kBody, packet);
      room->channel->Send(packet);
    }
    // Join returns only when the drain thread has counted all the bytes. The timed span therefore
    // covers both queueing the packets and the reactor thread writing them to the socket, not
    // queueing alone.
    server.Join();
    state.PauseTiming();
    if (server.Received() != kOpening + kFrame * kPackets) state.SkipWithError("bytes missing");
    // Tearing down the room and the tendril is kept outside the timed span.
    room.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(LinkWrites)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void PlainSends(benchmark::State& state) {
  Server server;
  const auto frame = Frame(14, std::string(kBody, 'w'));
  for (auto _ : state) {
    // Unlike LinkWrites, the plain loop sends no opening packet, and its connection setup falls
    // inside the timing.
    server.Drain(kFrame * kPackets);
    const int fd = Connect(server.Port());
    for (int i = 0; i < kPackets; ++i) ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    server.Join();
    ::close(fd);
    if (server.Received() != kFrame * kPackets) state.SkipWithError("bytes missing");
  }
}
BENCHMARK(PlainSends)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void LinkReads(benchmark::State& state) {
  Server server;
  const std::vector<unsigned char> stream = Stream();
  for (auto _ : state) {
    state.PauseTiming();
    server.Source(&stream);
    auto room = std::make_unique<Room>(server.Port());
    // The first flag is cleared before the link opens, so only the marker at the end of the stream
    // can raise it.
    room->room->SetFirstFlag(0);
    // Timing resumes before Open, so connecting is measured along with reading and dispatching.
    state.ResumeTiming();
    if (!room->Open()) state.SkipWithError("the link did not open");
    // The marker behind the stream raises the room's first flag once everything before it was
    // dispatched.
    while (room->room->GetFirstFlag() == 0 && !room->channel->IsClosed()) std::this_thread::yield();
    state.PauseTiming();
    if (room->room->GetFirstFlag() == 0) state.SkipWithError("the stream was not read");
    // The room is reset before the server is joined, because the Source thread returns only once
    // its recv loop sees the client side end.
    room.reset();
    server.Join();
    state.ResumeTiming();
  }
}
BENCHMARK(LinkReads)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void PlainReceives(benchmark::State& state) {
  Server server;
  const std::vector<unsigned char> stream = Stream();
  for (auto _ : state) {
    server.Source(&stream);
    const int fd = Connect(server.Port());
    std::vector<unsigned char> buffer(1 << 16);
    std::vector<unsigned char> packet(kFrame);
    size_t have = 0, framed = 0, used = 0;
    int packets = 0;
    // Frames the stream: each packet's bytes are copied out whole.
    while (packets <= kPackets) {
      // recv fills only the free tail of the buffer, after the partial frame kept from the
      // previous read.
      const ssize_t n = ::recv(fd, buffer.data() + have, buffer.size() - have, 0);
      if (n <= 0) break;
      have += static_cast<size_t>(n);
      used = 0;
      while (have - used >= 12) {
        const auto length = static_cast<size_t>(TDRL::LoadInt32LE(buffer.data() + used + 8));
        // A frame whose body has not fully arrived stays in the buffer until the next recv.
        if (have - used < 12 + length) break;
        // The copy buffer grows only for a frame longer than 1,036 bytes; the 18-byte marker fits
        // without growing it.
        if (packet.size() < 12 + length) packet.resize(12 + length);
        std::memcpy(packet.data(), buffer.data() + used, 12 + length);
        used += 12 + length;
        framed += 12 + length;
        ++packets;
      }
      // The unframed remainder moves to the front of the buffer. For example, if one recv fills
      // all 65,536 bytes, 63 frames take 65,268 of them and the 268 left over are moved down.
      std::memmove(buffer.data(), buffer.data() + used, have - used);
      have -= used;
    }
    state.PauseTiming();
    ::close(fd);
    server.Join();
    state.ResumeTiming();
    if (packets != kPackets + 1) state.SkipWithError("the stream was not framed");
    // DoNotOptimize on the framed byte count keeps the copying loop from being optimised away.
    benchmark::DoNotOptimize(framed);
  }
}
BENCHMARK(PlainReceives)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
