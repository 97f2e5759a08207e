// The round trip of one operation with eight guests: the host broadcasts, each guest answers
// with a numbered operation, the host's read loop accepts it and acknowledges it, and the
// round ends when every guest holds its acknowledgement. It runs twice side by side: once with
// guests and the host's read loops as threads over the connections' queues (the session
// machinery alone), once over WebSocket connections on the loopback interface.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "src/collab/client/frame_codec.hpp"
#include "src/collab/net/guest_client.hpp"
#include "src/collab/net/host_server.hpp"
#include "src/collab/server/code_attempts.hpp"
#include "src/collab/server/connection_watch.hpp"
#include "src/collab/server/guest_frames.hpp"
#include "src/collab/server/host_handshake.hpp"

using namespace sorvel::collab;

namespace {

// The guest's end as a bare queue: the round trip is timed without sockets.
class QueueSink : public GuestSink {
 public:
  explicit QueueSink(std::shared_ptr<OutboundQueue> queue) : queue_(std::move(queue)) {}
  void send(std::string frame) override { queue_->push({OutboundItem::Kind::Frame, std::move(frame)}); }
  // Closing is queued as an item behind the frames already sent; the queue itself stays open until
  // in_process closes it.
  void close() override { queue_->push({OutboundItem::Kind::Close, {}}); }

 private:
  // Shared with the to_guest list in in_process, whose guest thread pops what is pushed here.
  std::shared_ptr<OutboundQueue> queue_;
};

const int guests = 8;

// Takes the samples by value because sorting reorders them. Percentiles are plain indexes into the
// sorted list: with 2000 samples the median is element 1000, p90 element 1800 and p99 element
// 1980.
void report(const char* what, int rounds, std::vector<double> micros) {
  std::sort(micros.begin(), micros.end());
  std::printf("collab round trip %s, %d guests, %d rounds: median %.1f us, p90 %.1f us, p99 %.1f us\n", what,
              guests, rounds, micros[micros.size() / 2], micros[micros.size() * 9 / 10],
              micros[micros.size() * 99 / 100]);
}

sorvel::json::Value round_payload() {
  return sorvel::json::Value(sorvel::json::Object{{"kind", sorvel::json::Value("insert")},
                                                  {"text", sorvel::json::Value(std::string(200, 'w'))}});
}

// Blocks until all the guests have counted their acknowledgement. wait(seen) sleeps only while the
// counter still equals seen, so an increment that lands between the load and the wait is not
// missed: with seen at 3 and the counter already at 4, it returns at once. The acquire loads pair
// with the release increments in the guests.
void wait_for(std::atomic<int>& acked) {
  for (int seen = acked.load(std::memory_order_acquire); seen < guests;
       seen = acked.load(std::memory_order_acquire))
    acked.wait(seen);
}

void over_sockets(int rounds) {
  NetRuntime host_runtime(4), guest_runtime(4);
  auto session = new_host_session("ABCD2345", "Host", "Book", nullptr);
  HostServerOptions options;
  options.bind_address = "127.0.0.1";
  auto listener = open_lan_listener(host_runtime, options);
  // std::get throws if open_lan_listener returned its other alternative, so a failed listen ends
  // the benchmark here.
  auto server = std::make_shared<HostServer>(host_runtime, session, options,
                                             std::move(std::get<boost::asio::ip::tcp::acceptor>(listener)));
  server->start_accepting();
  const std::uint16_t port = server->port();
  std::atomic<int> acked{0};
  // Sized in full before the loop because each event handler keeps the address of its own element;
  // growing the vector later would leave those pointers dangling.
  std::vector<std::shared_ptr<GuestClient>> clients(guests);
  for (int g = 0; g < guests; ++g) {
    GuestOptions guest_options;
    guest_options.on_ack = [&](std::uint64_t) {
      acked.fetch_add(1, std::memory_order_release);
      acked.notify_all();
    };
    auto endpoint = std::get<SessionEndpoint>(local_endpoint("127.0.0.1", port, "ABCD2345", "g"));
    // The handler needs the client that join_session has yet to return, so it gets the slot's
    // address instead. The slot is filled right after the join, and the first payload is sent only
    // once all the slots are filled.
    auto* slot = &clients[g];
    auto joined = join_session(
        guest_runtime, endpoint, guest_options, [slot](std::string_view name, sorvel::json::Value payload) {
          // Other events, such as presence, get no answer, and the payload is looked into only
          // once the event name matches.
          if (name == "collab-session-event" && payload.find("t")->as_string() == "broadcast")
            (void)send_guest_op(**slot, *payload.find("payload"));
        });
    clients[g] = std::get<std::shared_ptr<GuestClient>>(joined);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the joins' presence frames
  std::vector<double> micros;
  auto payload = round_payload();
  for (int r = 0; r < rounds; ++r) {
    // The reset must come before the send: a later one could wipe out acknowledgements already
    // counted, and wait_for would then never reach eight. The previous round has ended by now, so
    // none of its acknowledgements is still expected.
    acked.store(0);
    auto start = std::chrono::steady_clock::now();
    (void)host_send_payload(*session, payload, std::nullopt);
    wait_for(acked);
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  // The clients go first, while the counter and the slots their callbacks refer to still exist.
  for (auto& c : clients) {
    c->shutdown_guest_client();
    c->join();
  }
  stop_host_session(*session);
  server->shut_down();
  report("over loopback sockets", rounds, std::move(micros));
}

void in_process(int rounds) {
  auto session = new_host_session("ABCD2345", "Host", "Book", nullptr);
  CodeAttempts attempts;
  std::vector<std::shared_ptr<OutboundQueue>> to_guest, to_host;
  std::vector<std::string> ids;
  for (int g = 0; g < guests; ++g) {
    to_guest.push_back(std::make_shared<OutboundQueue>());
    to_host.push_back(std::make_shared<OutboundQueue>());
    WireMsg hello;
    hello.body = hello_body("ABCD2345", "g", own_capabilities());
    // The handshakes run on this thread before any guest thread exists, so what they send waits in
    // to_guest[g] until that guest starts popping.
    auto out = host_connection_handshake(*session, attempts, std::to_string(g),
                                         std::get<std::string>(encode_wire_frame(hello, false)),
                                         std::make_shared<QueueSink>(to_guest[g]));
    ids.push_back(out.guest_id);
  }
  std::atomic<int> acked{0};
  std::vector<std::thread> threads;
  for (int g = 0; g < guests; ++g) {
    // g is captured by value since the loop variable moves on while the thread runs. The rest is
    // by reference: the queue and id lists are complete by now and never grow again, and the
    // threads are joined before they go away.
    threads.emplace_back([&, g] {  // the guest
      std::uint64_t op_seq = 0;
      while (auto item = to_guest[g]->pop()) {
        // A Close item is skipped; the loop ends only when pop yields nothing.
        if (item->kind != OutboundItem::Kind::Frame) continue;
        auto msg = std::get<WireMsg>(decode_wire_frame(item->frame));
        if (msg.body.kind == WireKind::Broadcast) {
          WireMsg op;
          // Each guest numbers its own operations, starting at 1 and rising by one per broadcast.
          op.op_seq = ++op_seq;
          op.body = op_body(msg.body.payload);
          to_host[g]->push({OutboundItem::Kind::Frame, std::get<std::string>(encode_wire_frame(op, true))});
        } else if (msg.body.kind == WireKind::OpAck) {
          acked.fetch_add(1, std::memory_order_release);
          acked.notify_all();
        }
      }
    });
    // The acknowledgement comes back through the QueueSink given at the handshake, so it reaches
    // the guest thread as another frame in to_guest[g].
    threads.emplace_back([&, g] {  // the host's read loop of that guest
      while (auto item = to_host[g]->pop()) host_handle_guest_frame(*session, ids[g], 0, item->frame);
    });
  }
  // Drain the join's presence frames first.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<double> micros;
  auto payload = round_payload();
  for (int r = 0; r < rounds; ++r) {
    acked.store(0);
    auto start = std::chrono::steady_clock::now();
    (void)host_send_payload(*session, payload, std::nullopt);
    wait_for(acked);
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  // Both sets of queues are closed before any join, because the threads sit in pop and would
  // otherwise never finish.
  for (auto& q : to_guest) q->close();
  for (auto& q : to_host) q->close();
  for (auto& t : threads) t.join();
  report("in process", rounds, std::move(micros));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  in_process(rounds);
  over_sockets(rounds);
  return 0;
}
