/*
 * Runs the ambient audio server on real loopback sockets, with curl for ordinary requests and raw
 * sockets where timing or broken input matters. A test registers a request id, starts a stream for
 * an open file under that id and fetches from the URL it gets back; the server hands its file
 * reads to a job runner supplied by the fixture. The transport keeps one current request, so
 * registering another id or releasing the current one closes the listener. Registration therefore
 * has to come before the start, and a start under a replaced id is refused.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "src/ambient_server/ambient_transport.hpp"
#include "src/ambient_server/audio_range.hpp"
#include "src/persistence/files/uuid.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::ambient_server {
namespace {

namespace fs = std::filesystem;
using test_support::run;

// A temporary folder that lives as long as the object and is deleted with its contents. The random
// name keeps tests running at the same time apart.
class Folder {
 public:
  Folder() : path_(fs::temp_directory_path() / ("ambient-stream-" + persistence::new_uuid_v4())) {
    fs::create_directories(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The i / 251 term stops the bytes from repeating every 256: byte 0 is 0, but byte 256 is (1792 +
// 1) & 0xff = 1. A body served from an offset 256 bytes off therefore differs.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

fs::path write_file(const fs::path& path, const std::string& bytes) {
  // The unnamed stream is closed at the end of the statement, so the bytes are in the file before
  // the path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

persistence::OpenFile open_file(const fs::path& path) {
  auto opened = persistence::open_for_reading(path, persistence::Links::Refuse, 1ull << 32);
  // EXPECT, because ASSERT cannot be used in a function that returns a value; a failed open is
  // reported and the test goes on.
  EXPECT_EQ(opened.problem, persistence::OpenProblem::None) << path;
  return std::move(opened.file);
}

// What curl received: the status, the head and the body, apart.
struct Fetched {
  // Stays 0 when curl printed nothing; the 000 it prints when no response came also becomes 0.
  int status = 0;
  std::string head;
  std::string body;
};

// Runs curl through the shell: the URL is quoted here, but options go in as written and must bring
// their own quotes. --path-as-is keeps "/../" in the request instead of letting curl resolve it,
// which the path tests depend on. The time limit ends a fetch that hangs.
Fetched curl(const std::string& url, const std::string& options, const fs::path& folder) {
  const fs::path head = folder / "head.txt", body = folder / "body.bin";
  // Both files are reused by each fetch in the folder. Were they left, an answer without a body
  // could be judged by the bytes of the one before.
  fs::remove(head);
  fs::remove(body);
  Fetched fetched;
  const std::string code = run("curl -s --path-as-is --max-time 20 -D '" + head.string() + "' -o '" +
                               body.string() + "' -w '%{http_code}' " + options + " '" + url + "'");
  fetched.status = code.empty() ? 0 : std::stoi(code);
  std::ifstream h(head, std::ios::binary), b(body, std::ios::binary);
  fetched.head.assign(std::istreambuf_iterator<char>(h), {});
  fetched.body.assign(std::istreambuf_iterator<char>(b), {});
  return fetched;
}

// Finds a whole header line, ignoring case, and returns the first match. "(none)" tells an absent
// field from an empty one. The name goes into the pattern unescaped.
std::string field(const Fetched& fetched, const std::string& name) {
  std::smatch match;
  if (std::regex_search(fetched.head, match, std::regex("\r\n" + name + ": ([^\r]*)\r\n", std::regex::icase)))
    return match[1];
  return "(none)";
}

struct Started {
  std::string url, host, path;
};

Started split(const std::string& url) {
  const auto slash = url.find('/', 7);
  return {url, url.substr(7, slash - 7), url.substr(slash)};
}

// A raw client: the test decides what is sent and when.
int connect_to(const std::string& host) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<std::uint16_t>(std::stoi(host.substr(host.find(':') + 1))));
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connection gives -1, which is how the tests see that a listener has closed. Only the
  // port is taken from the host text.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void send_text(int fd, const std::string& text) {
  // With MSG_NOSIGNAL a closed peer makes the send fail rather than raise SIGPIPE, which would end
  // the whole test program. The ASSERT leaves only this function, not the calling test.
  ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// Reads until the response head is complete (or the peer closes).
std::string read_head(int fd) {
  // One byte at a time, so that nothing behind the blank line is consumed and a later
  // read_to_end() gets the body whole.
  std::string head;
  char byte;
  while (!head.ends_with("\r\n\r\n") && ::recv(fd, &byte, 1, 0) == 1) head.push_back(byte);
  return head;
}

// Returns only when the peer closes or the read fails, so it relies on the server closing after
// its answer.
std::string read_to_end(int fd) {
  std::string all;
  char buffer[65536];
  ssize_t got;
  while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) all.append(buffer, static_cast<std::size_t>(got));
  return all;
}

// A closed connection counts as readable too; false means that nothing at all happened in the time
// given, or that the poll failed.
bool readable_within(int fd, int milliseconds) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, milliseconds) == 1;
}

class AmbientStreamTest : public ::testing::Test {
 protected:
  // Registers a fresh id, starts the stream under it and remembers the id for TearDown. If the
  // start is refused, the failure is recorded and a placeholder URL returned, so that split()
  // still has a slash to find.
  Started start(const fs::path& file, const std::string& type = "audio/wav", StreamDeadlines deadlines = {}) {
    const std::string request = persistence::new_uuid_v4();
    EXPECT_TRUE(register_ambient_request(transport, request));
    auto url = start_ambient_stream(transport, request, type, open_file(file), blocking_work(), deadlines);
    EXPECT_TRUE(url) << (url ? "" : url.error());
    current = request;
    return split(url ? *url : "http://127.0.0.1:1/none");
  }
  void TearDown() override { release_ambient_request(transport, current); }
  // A stand-in for the runtime's pool for blocking work, counting the jobs it was given.
  BlockingWork blocking_work() {
    return [this](std::function<void()> job) {
      // Counted before the thread starts, so once a body has arrived its job is already in the
      // total.
      ++blocking_jobs;
      std::thread(std::move(job)).detach();
    };
  }

  std::atomic<int> blocking_jobs{0};
  Folder folder;
  // Declared after the folder and so destroyed before it: the transport is gone when the files are
  // deleted.
  app::AmbientTransport transport;
  std::string current;
};

TEST(AudioRange, ReadsExactlyTheRangeOrSaysTheFileEndedFirst) {
  Folder folder;
  const fs::path path = folder.path() / "sound.ogg";
  std::ofstream(path, std::ios::binary) << "abcdef";
  auto opened = persistence::open_for_reading(path, persistence::Links::Refuse, 1 << 20);
  ASSERT_EQ(opened.problem, persistence::OpenProblem::None);
  std::mutex file_mutex;
  // The file holds six bytes and a read is all or nothing: 3 bytes from offset 4 would need a
  // seventh, so the answer is an error and not "ef". A length of 0 succeeds with no bytes.
  const struct {
    std::uint64_t offset;
    std::size_t length;
    std::string bytes, error;
  } cases[] = {{0, 6, "abcdef", ""},
               {1, 3, "bcd", ""},
               {0, 0, "", ""},
               {4, 3, "", "failed to fill whole buffer"},
               {6, 1, "", "failed to fill whole buffer"}};
  for (const auto& c : cases) {
    AudioRange range = read_audio_range(opened.file, file_mutex, c.offset, c.length);
    EXPECT_EQ(range.error, c.error) << c.offset << "+" << c.length;
    if (c.error.empty()) {
      EXPECT_EQ(std::string(range.bytes.begin(), range.bytes.end()), c.bytes);
    }
  }
}

TEST_F(AmbientStreamTest, ServesByteRangesAsCurlExpectsThem) {
  const std::string bytes = pattern(1000);
  const Started stream = start(write_file(folder.path() / "rain.wav", bytes));
  // The path is a lower-case version 4 UUID: the third group starts with 4, the fourth with 8, 9,
  // a or b.
  EXPECT_TRUE(std::regex_match(
      stream.path, std::regex("/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));

  struct Case {
    std::string range;
    int status;
    std::size_t start, length;
    std::string content_range;
  };
  // start and length give the slice of the file expected as the body: the last 100 bytes of 1000
  // start at 900. A reversed range is answered like one past the end, with 416 and an empty body.
  const Case cases[] = {
      {"", 200, 0, 1000, "(none)"},
      {"bytes=0-99", 206, 0, 100, "bytes 0-99/1000"},
      {"bytes=100-", 206, 100, 900, "bytes 100-999/1000"},
      {"bytes=-100", 206, 900, 100, "bytes 900-999/1000"},
      {"bytes=0-", 206, 0, 1000, "bytes 0-999/1000"},
      {"bytes=0-1,5-9", 200, 0, 1000, "(none)"},  // several ranges: the whole file
      {"bytes=1000-", 416, 0, 0, "bytes */1000"},
      {"bytes=9-5", 416, 0, 0, "bytes */1000"},
  };
  for (const Case& c : cases) {
    const Fetched got = curl(stream.url, c.range.empty() ? "" : "-H 'Range: " + c.range + "'", folder.path());
    EXPECT_EQ(got.status, c.status) << c.range;
    EXPECT_EQ(got.body, bytes.substr(c.start, c.length)) << c.range;
    EXPECT_EQ(field(got, "Content-Range"), c.content_range) << c.range;
    EXPECT_EQ(field(got, "Cache-Control"), "no-store") << c.range;
  }
  // Every answer with a body was read on the pool for blocking work, one job per range read.
  EXPECT_EQ(blocking_jobs.load(), 6);
  const Fetched whole = curl(stream.url, "", folder.path());
  EXPECT_EQ(field(whole, "Content-Type"), "audio/wav");
  EXPECT_EQ(field(whole, "Accept-Ranges"), "bytes");

  // HEAD ignores the Range: the status is 200 and the length that of the whole file, not 206 and
  // 10.
  const Fetched head = curl(stream.url, "-I -H 'Range: bytes=0-9'", folder.path());
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(field(head, "Content-Length"), "1000");
  // Nothing follows the head of a HEAD answer.
  const int fd = connect_to(stream.host);
  send_text(fd, "HEAD " + stream.path + " HTTP/1.1\r\nHost: " + stream.host + "\r\n\r\n");
  const std::string all = read_to_end(fd);
  ::close(fd);
  EXPECT_TRUE(all.starts_with("HTTP/1.1 200 OK\r\n")) << all;
  EXPECT_TRUE(all.ends_with("\r\n\r\n")) << all;
}

TEST_F(AmbientStreamTest, ServesOnlyItsOwnPathToItsOwnHost) {
  const std::string bytes = pattern(300);
  const Started stream = start(write_file(folder.path() / "rain.wav", bytes));
  const std::string root = "http://" + stream.host;
  EXPECT_EQ(curl(root + "/", "", folder.path()).status, 404);
  EXPECT_EQ(curl(root + "/../../etc/passwd", "", folder.path()).status, 404);
  EXPECT_EQ(curl(root + stream.path + "/../rain.wav", "", folder.path()).status, 404);
  // The query is not cut off before comparing, so the path no longer matches.
  EXPECT_EQ(curl(stream.url + "?x=1", "", folder.path()).status, 404);
  const std::string port = stream.host.substr(stream.host.find(':'));
  // The Host is compared as text: localhost on the right port reaches the server but is still
  // refused.
  EXPECT_EQ(curl(stream.url, "-H 'Host: localhost" + port + "'", folder.path()).status, 403);
  EXPECT_EQ(curl(stream.url, "-H 'Host:'", folder.path()).status, 403);  // curl then sends none
  // Methods are case-sensitive, so "get" is not GET.
  EXPECT_EQ(curl(stream.url, "-X get", folder.path()).status, 405);
  EXPECT_EQ(curl(stream.url, "-X DELETE", folder.path()).status, 405);
  // A lasting stream: an error answer never stops it.
  EXPECT_EQ(curl(stream.url, "", folder.path()).body, bytes);
}

TEST_F(AmbientStreamTest, ServesFourConnectionsAtOnceAndHoldsTheFifthBack) {
  // Large enough that an unread response fills the socket buffers and keeps its connection busy.
  const std::string bytes = pattern(32 << 20);
  const Started stream = start(write_file(folder.path() / "long.wav", bytes));
  const std::string get = "GET " + stream.path + " HTTP/1.1\r\nHost: " + stream.host + "\r\n\r\n";
  std::vector<int> busy;
  for (int i = 0; i < 4; ++i) {
    busy.push_back(connect_to(stream.host));
    send_text(busy.back(), get);
    // Only the head is read. The unread body then blocks the server's sending, which keeps all
    // four connections occupied.
    EXPECT_TRUE(read_head(busy.back()).starts_with("HTTP/1.1 200 OK\r\n"));  // accepted and sending
  }
  const int fifth = connect_to(stream.host);
  // Connecting succeeds even though no one serves it yet: the kernel completes the handshake for a
  // listening socket before the server accepts.
  ASSERT_GE(fifth, 0);
  send_text(fifth, "HEAD " + stream.path + " HTTP/1.1\r\nHost: " + stream.host + "\r\n\r\n");
  EXPECT_FALSE(readable_within(fifth, 500));  // waiting in the accept queue, unanswered
  ::close(busy.back());
  busy.pop_back();
  // Closing one of the four frees a place, and the request sent earlier is now answered.
  EXPECT_TRUE(read_head(fifth).starts_with("HTTP/1.1 200 OK\r\n"));
  ::close(fifth);
  // The first connection was only paused. Since read_head() stopped right at the blank line, what
  // remains is exactly the file.
  const std::string rest = read_to_end(busy.front());
  EXPECT_EQ(rest.size(), bytes.size());
  // A plain comparison, so a mismatch does not print two 32 MiB strings.
  EXPECT_TRUE(rest == bytes);
  for (int fd : busy) ::close(fd);
}

TEST_F(AmbientStreamTest, AnswersHeadsThatNeverCompleteOrOverflow) {
  // The first deadline is cut to 200 ms, so the unfinished head below gets its 408 quickly.
  const Started stream =
      start(write_file(folder.path() / "rain.wav", pattern(100)), "audio/wav",
            StreamDeadlines{std::chrono::milliseconds(200), std::chrono::milliseconds(15000)});
  const int silent = connect_to(stream.host);
  send_text(silent, "GET " + stream.path);
  EXPECT_TRUE(read_to_end(silent).starts_with("HTTP/1.1 408 Error\r\n"));
  ::close(silent);

  const int flood = connect_to(stream.host);
  // The field never ends; its length alone brings the 431.
  send_text(flood, "GET " + stream.path + " HTTP/1.1\r\nX: " + std::string(9000, 'a'));
  EXPECT_TRUE(read_to_end(flood).starts_with("HTTP/1.1 431 Error\r\n"));
  ::close(flood);

  const int early = connect_to(stream.host);
  // Only the sending side is shut down, so the answer can still be read. An input that ends inside
  // the head is a 400, not a timeout.
  send_text(early, "GET / HT");
  ::shutdown(early, SHUT_WR);
  EXPECT_TRUE(read_to_end(early).starts_with("HTTP/1.1 400 Error\r\n"));
  ::close(early);
}

TEST_F(AmbientStreamTest, ANewerRequestEndsTheStreamAndMakesTheOlderStartStale) {
  const fs::path file = write_file(folder.path() / "rain.wav", pattern(100));
  const Started first = start(file);
  const std::string older = current;
  EXPECT_FALSE(register_ambient_request(transport, "not-a-uuid"));
  EXPECT_EQ(curl(first.url, "", folder.path()).status, 200);  // a refused request leaves it playing

  const std::string newer = persistence::new_uuid_v4();
  ASSERT_TRUE(register_ambient_request(transport, newer));
  // Registering the newer id was enough to close it; no new stream has been started yet.
  EXPECT_EQ(connect_to(first.host), -1);  // its listener is closed
  auto stale = start_ambient_stream(transport, older, "audio/wav", open_file(file), blocking_work());
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), "ambient:stale");

  auto url = start_ambient_stream(transport, newer, "audio/wav", open_file(file), blocking_work());
  ASSERT_TRUE(url);
  release_ambient_request(transport, older);  // not the current one: nothing happens
  EXPECT_EQ(curl(*url, "", folder.path()).status, 200);
  release_ambient_request(transport, newer);
  EXPECT_EQ(connect_to(split(*url).host), -1);
  EXPECT_FALSE(transport.registration);
}

TEST_F(AmbientStreamTest, RefusesFilesThatAreNotOneToTwoGibibytesOfRegularFile) {
  const std::string request = persistence::new_uuid_v4();
  ASSERT_TRUE(register_ambient_request(transport, request));
  const fs::path empty = write_file(folder.path() / "empty.wav", "");
  auto refused = start_ambient_stream(transport, request, "audio/wav", open_file(empty), blocking_work());
  // An unexpected success becomes "", which fails the comparison without asking a success for its
  // error.
  EXPECT_EQ(refused ? "" : refused.error(), "ambient:size");

  // Wraps a directory's descriptor directly, going round open_for_reading(), so that
  // start_ambient_stream() itself has to refuse what is not a regular file.
  const int directory = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat info {};
  ::fstat(directory, &info);
  refused = start_ambient_stream(transport, request, "audio/wav", persistence::OpenFile(directory, info),
                                 blocking_work());
  EXPECT_EQ(refused ? "" : refused.error(), "ambient:size");

  // A FIFO, a device and a link never even open as the file of a stream.
  const fs::path fifo = folder.path() / "pipe.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A plain blocking open of a FIFO without a writer would wait forever; this one has to return
  // with a refusal.
  EXPECT_EQ(persistence::open_for_reading(fifo, persistence::Links::Refuse, 1 << 20).problem,
            persistence::OpenProblem::NotRegular);
  fs::create_symlink(empty, folder.path() / "link.wav");
  EXPECT_NE(
      persistence::open_for_reading(folder.path() / "link.wav", persistence::Links::Refuse, 1 << 20).problem,
      persistence::OpenProblem::None);

  // Exactly 2 GiB is accepted (a sparse file).
  const fs::path largest = folder.path() / "largest.wav";
  write_file(largest, "x");
  // Growing the one-byte file leaves a hole, so hardly any disk space is used.
  fs::resize_file(largest, 2'147'483'648ull);
  // The id still works after two refusals: a refused start does not use up the registration.
  auto accepted = start_ambient_stream(transport, request, "audio/wav", open_file(largest), blocking_work());
  EXPECT_TRUE(accepted);
  // One byte more than the largest size accepted.
  fs::resize_file(largest, 2'147'483'649ull);
  refused = start_ambient_stream(transport, request, "audio/wav", open_file(largest), blocking_work());
  EXPECT_EQ(refused ? "" : refused.error(), "ambient:size");
}

}  // namespace
}  // namespace sorvel::ambient_server
