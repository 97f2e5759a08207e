// A session relay of our own on the loopback interface, speaking the room protocol: the host
// opens a room, guests join it by its code, and frames travel as toGuest and fromGuest.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "src/collab/net/ws_connection.hpp"
#include "src/collab/relay/relay_messages.hpp"
#include "tests/collab/loopback_ws_server.hpp"

namespace sorvel::collab::testing {

class RelayStandIn : public LoopbackWsServer {
 public:
  // UpgradesLate: the handshake waits for upgrade_held(), then the room request goes unanswered.
  // OpensWhenTold: the room opens only at open_room(). RefusesOnceOpen: the room opens and is
  // refused in the message right behind. EndsOnceOpen: the room opens and the connection ends
  // right behind the opening, before the relay can answer anything the host sends. RefusesRoom:
  // the room request is refused. A refusal gives the reason the stand-in was made with.
  enum class Behaviour : std::uint8_t {
    Normal,
    NeverAnswers,
    NeverUpgrades,
    UpgradesLate,
    OpensWhenTold,
    RefusesOnceOpen,
    EndsOnceOpen,
    RefusesRoom
  };

  // Like the relay, it takes messages of up to 64 MiB.
  explicit RelayStandIn(Behaviour behaviour = Behaviour::Normal, std::string reason = "auth")
      : LoopbackWsServer(behaviour != Behaviour::NeverUpgrades && behaviour != Behaviour::UpgradesLate,
                         kRelayMessageLimit),
        behaviour_(behaviour),
        reason_(std::move(reason)) {
    start();
  }
  ~RelayStandIn() override { stop(); }
  std::string address() const { return "ws://127.0.0.1:" + std::to_string(port()) + "/ws"; }
  static constexpr const char* kRoomCode = "ROOM7K2P";
  static constexpr std::size_t kRelayMessageLimit = 67'108'864;

  // Sends the host, on the connection of its open room, a text of the relay's own.
  void send_to_host(std::string text) {
    if (auto host = room_host()) host->send(std::move(text));
  }
  static std::string refusal(std::string reason) {
    RelayMsg refused;
    refused.kind = RelayKind::RoomErr;
    refused.reason = std::move(reason);
    return write_relay_msg(refused);
  }
  // Drops the host's connection, as a relay that goes away does, once the host has read what was
  // sent to it before (at most a minute of real time): dropped at once, a message still queued
  // here, the room's opening among them, would never leave.
  void drop_host() {
    auto host = room_host();
    if (!host) return;
    (void)host->await_pong(host->ask_pong(), std::chrono::steady_clock::now() + std::chrono::minutes(1));
    host->abort();
  }

  // Waits (at most a minute of real time) for the room request, then opens the room; what the
  // test sends the host after this comes after the opening.
  void open_room() {
    std::shared_ptr<GuestConnection> host;
    {
      std::unique_lock lock(mutex_);
      host_said_.wait_for(lock, std::chrono::minutes(1), [&] { return host_ != nullptr; });
      host = host_;
    }
    if (!host) return;
    RelayMsg open;
    open.kind = RelayKind::RoomOpen;
    open.code = kRoomCode;
    host->send(write_relay_msg(open));
  }
  // Waits (at most a minute of real time) until the room request came.
  void wait_for_room_request() {
    std::unique_lock lock(mutex_);
    host_said_.wait_for(lock, std::chrono::minutes(1), [&] { return host_ != nullptr; });
  }

  // Waits (at most a minute of real time) until a first message came on any connection.
  void wait_until_heard() {
    std::unique_lock lock(mutex_);
    host_said_.wait_for(lock, std::chrono::minutes(1), [&] { return heard_; });
  }

  // Every message the host sent, in order, once done(messages) holds.
  template <class F>
  std::vector<RelayMsg> from_host_when(F done) {
    std::unique_lock lock(mutex_);
    host_said_.wait_for(lock, std::chrono::seconds(120), [&] { return done(from_host_); });
    return from_host_;
  }

 private:
  std::shared_ptr<GuestConnection> room_host() {
    std::lock_guard lock(mutex_);
    return host_;
  }

  // The texts leave in one go: held back by the socket until the last is written, so the host
  // reads them all before it can ask anything in between (a ping after the first, whose answer
  // would otherwise go out ahead of the rest).
  static void send_together(const std::shared_ptr<GuestConnection>& c, int socket,
                            std::vector<std::string> texts) {
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
    const std::uint64_t written = c->frames_written() + texts.size();
    for (auto& text : texts) c->send(std::move(text));
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (c->frames_written() < written && !c->writes_done() && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    int off = 0;
    ::setsockopt(socket, IPPROTO_TCP, TCP_CORK, &off, sizeof off);
  }

  // The text, then the end of what this side sends (a FIN in the same segment): the host reads
  // the text and then the end, and no answer to anything it asks can come in between.
  static void end_behind(const std::shared_ptr<GuestConnection>& c, int socket, std::string text) {
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
    const std::uint64_t written = c->frames_written() + 1;
    c->send(std::move(text));
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (c->frames_written() < written && !c->writes_done() && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    ::shutdown(socket, SHUT_WR);
  }

  void serve(std::shared_ptr<GuestConnection> c, std::size_t index) override {
    std::string text;
    if (c->inbound().pop(text) != InboundQueue::Status::Frame) return;
    {
      std::lock_guard lock(mutex_);
      heard_ = true;
      host_said_.notify_all();
    }
    auto first = parse_relay_msg(text);
    if (!first) return c->abort();
    if (first->kind == RelayKind::OpenRoom) {
      if (behaviour_ == Behaviour::NeverAnswers || behaviour_ == Behaviour::UpgradesLate) {
        while (c->inbound().pop(text) == InboundQueue::Status::Frame) {
        }
        return;
      }
      if (behaviour_ == Behaviour::RefusesRoom) {
        c->send(refusal(reason_));
        while (c->inbound().pop(text) == InboundQueue::Status::Frame) {
        }
        return;
      }
      {
        std::lock_guard lock(mutex_);
        host_ = c;
        host_said_.notify_all();
      }
      RelayMsg open;
      open.kind = RelayKind::RoomOpen;
      open.code = kRoomCode;
      if (behaviour_ == Behaviour::RefusesOnceOpen) {
        send_together(c, native_socket(index), {write_relay_msg(open), refusal(reason_)});
      } else if (behaviour_ == Behaviour::EndsOnceOpen) {
        end_behind(c, native_socket(index), write_relay_msg(open));
      } else if (behaviour_ != Behaviour::OpensWhenTold) {
        c->send(write_relay_msg(open));
      }
      while (c->inbound().pop(text) == InboundQueue::Status::Frame) {
        auto msg = parse_relay_msg(text);
        if (!msg) continue;
        std::shared_ptr<GuestConnection> guest;
        {
          std::lock_guard lock(mutex_);
          from_host_.push_back(*msg);
          host_said_.notify_all();
          if (auto it = guests_.find(msg->guest_id); it != guests_.end()) guest = it->second;
        }
        if (!guest) continue;
        if (msg->kind == RelayKind::ToGuest) guest->send(msg->frame);
        if (msg->kind == RelayKind::DropGuest) guest->close();
      }
      return;
    }
    if (first->kind != RelayKind::JoinRoom) return c->abort();
    std::shared_ptr<GuestConnection> host;
    std::string id;
    {
      std::lock_guard lock(mutex_);
      host = host_;
      id = "relay-guest-" + std::to_string(++next_guest_);
      if (host && first->code == kRoomCode) guests_[id] = c;
    }
    if (!host || first->code != kRoomCode) {
      c->send(refusal("notFound"));
      c->close();
      return;
    }
    RelayMsg arrived;
    arrived.kind = RelayKind::GuestArrived;
    arrived.guest_id = id;
    host->send(write_relay_msg(arrived));
    while (c->inbound().pop(text) == InboundQueue::Status::Frame) {
      RelayMsg from;
      from.kind = RelayKind::FromGuest;
      from.guest_id = id;
      from.frame = std::move(text);
      host->send(write_relay_msg(from));
    }
    RelayMsg gone;
    gone.kind = RelayKind::GuestGone;
    gone.guest_id = id;
    host->send(write_relay_msg(gone));
  }

  Behaviour behaviour_;
  std::string reason_;
  std::condition_variable host_said_;
  bool heard_ = false;
  std::shared_ptr<GuestConnection> host_;
  std::map<std::string, std::shared_ptr<GuestConnection>> guests_;
  std::vector<RelayMsg> from_host_;
  int next_guest_ = 0;
};

}  // namespace sorvel::collab::testing
