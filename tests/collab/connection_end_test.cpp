// The end of a connection as its heartbeat sees it: a finished reader is noticed at the next
// tick, as the peer's silence is, and only then is the writer stopped.
#include <gtest/gtest.h>

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <future>
#include <thread>
#include <vector>

#include "src/collab/net/ws_connection.hpp"
#include "tests/collab/collab_fixture.hpp"

namespace sorvel::collab {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// A watchdog or grace timer on the real clock wakes when its instant is due, not at the next
// look at the clock after it (which left a silent peer connected up to a quarter second past
// its forty seconds); it still looks at least every poll, so a test clock is followed.
TEST(ClockWait, SleepsUntilTheDueInstantButNeverLongerThanThePoll) {
  const SteadyTime now{std::chrono::seconds(1000)};
  struct Row {
    std::chrono::microseconds due_in;
    std::chrono::milliseconds wait;
  } rows[] = {{-5s, 0ms}, {0s, 0ms}, {100ms, 100ms}, {400us, 1ms}, {250ms, 250ms}, {10s, 250ms}};
  for (const Row& row : rows)
    EXPECT_EQ(clock_wait(now, now + row.due_in, 250ms), row.wait) << row.due_in.count();
}

// A peer listening on a loopback port, and connections to it whose heartbeat ticks by a clock the
// test moves.
class ConnectionEnd : public ::testing::Test {
 protected:
  // The peer's side of the next connection, its opening handshake answered.
  beast::websocket::stream<tcp::socket> accept_peer() {
    beast::websocket::stream<tcp::socket> ws(acceptor_.accept());
    ws.accept();
    return ws;
  }

  // A connection to the peer, made within DEADLINE; none when it could not be made.
  std::shared_ptr<GuestConnection> connect(std::chrono::seconds deadline = 10s) {
    ConnectionOptions options;
    options.clock = clock_.clock();
    options.clock_poll = 1ms;
    auto address =
        parse_ws_address("ws://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/");
    if (!address) return nullptr;
    auto opened = connect_ws(runtime_.io(), *address, deadline, options);
    auto* connection = std::get_if<std::shared_ptr<GuestConnection>>(&opened);
    return connection ? *connection : nullptr;
  }

  asio::io_context peer_io_;
  tcp::acceptor acceptor_{peer_io_, {asio::ip::make_address("127.0.0.1"), 0}};
  testing::ManualClock clock_;
  NetRuntime runtime_{2};
};

TEST_F(ConnectionEnd, APeerThatClosedIsLetGoAtTheNextTick) {
  std::thread peer([&] {
    auto ws = accept_peer();
    beast::error_code ec;
    ws.close(beast::websocket::close_code::normal, ec);
  });

  auto connection = connect();
  ASSERT_TRUE(connection);
  std::string text;
  EXPECT_EQ(connection->inbound().pop(text, std::chrono::steady_clock::now() + 60s),
            InboundQueue::Status::Ended);
  peer.join();
  // The clock stands before the first tick: many polls pass and the writer is still there.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(connection->writes_done());
  clock_.advance(10s);
  while (!connection->writes_done()) std::this_thread::sleep_for(1ms);
}

TEST_F(ConnectionEnd, TheReaderStopsWhenNoOneTakesWhatItReads) {
  std::promise<void> receiver_gone;
  std::thread peer([&] {
    auto ws = accept_peer();
    receiver_gone.get_future().wait();
    ws.text(true);
    ws.write(asio::buffer(std::string("{}")));
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws.read(buffer, ec);  // until the other side lets go
  });

  auto connection = connect();
  ASSERT_TRUE(connection);
  connection->inbound().drop_receiver();
  receiver_gone.set_value();
  // The clock stands before the first tick, so only the reader itself can have stopped.
  for (int i = 0; i < 5000 && !connection->reads_done(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(connection->reads_done());
  connection->abort();
  peer.join();
}

TEST_F(ConnectionEnd, TheWriterEndsOnceItHasSentTheCloseEvenIfThePeerNeverAnswers) {
  std::promise<void> done;
  std::thread peer([&] {
    auto ws = accept_peer();
    done.get_future().wait();  // reads nothing, so the close is never answered
  });

  // The library would wait this long for the close's answer.
  auto connection = connect(120s);
  ASSERT_TRUE(connection);
  connection->send("{}");
  connection->close();
  for (int i = 0; i < 5000 && !connection->writes_done(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(connection->writes_done());
  EXPECT_EQ(connection->frames_written(), 1u);
  // The reader still waits for the answer; the next tick lets the connection go.
  EXPECT_FALSE(connection->reads_done());
  clock_.advance(10s);
  std::string text;
  EXPECT_EQ(connection->inbound().pop(text, std::chrono::steady_clock::now() + 60s),
            InboundQueue::Status::Ended);
  done.set_value();
  peer.join();
}

TEST_F(ConnectionEnd, FramesQueuedBeforeACloseAreAllWrittenThenTheClose) {
  std::vector<std::string> texts;
  beast::error_code end;
  std::thread peer([&] {
    auto ws = accept_peer();
    for (;;) {
      beast::flat_buffer buffer;
      ws.read(buffer, end);
      if (end) break;
      texts.push_back(beast::buffers_to_string(buffer.data()));
    }
  });

  auto connection = connect();
  ASSERT_TRUE(connection);
  for (const char* frame : {"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}) connection->send(frame);
  connection->close();
  peer.join();
  EXPECT_EQ(texts, (std::vector<std::string>{"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}));
  EXPECT_EQ(end, beast::websocket::error::closed);
  EXPECT_EQ(connection->frames_written(), 3u);
}

TEST_F(ConnectionEnd, ABinaryMessageNeverReachesTheIncomingQueue) {
  std::promise<void> done;
  std::thread peer([&] {
    auto ws = accept_peer();
    ws.binary(true);
    ws.write(asio::buffer(std::string("{\"binary\":true}")));
    ws.text(true);
    ws.write(asio::buffer(std::string("{\"text\":true}")));
    done.get_future().wait();
  });

  auto connection = connect();
  ASSERT_TRUE(connection);
  std::string text;
  ASSERT_EQ(connection->inbound().pop(text, std::chrono::steady_clock::now() + 60s),
            InboundQueue::Status::Frame);
  EXPECT_EQ(text, "{\"text\":true}");
  EXPECT_FALSE(connection->reads_done());
  connection->abort();
  done.set_value();
  peer.join();
}

}  // namespace
}  // namespace sorvel::collab
