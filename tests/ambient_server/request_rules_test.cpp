/*
 * Checks the server's decisions as plain functions, without sockets or files. A Range value and a
 * file size give an outcome with a list of ranges, the text of a request head and a target give an
 * answer with its status, and that answer and target give the response head. A last test covers
 * which peer addresses count as loopback. The cases are tables, so a new rule usually means a new
 * row.
 */
#include <gtest/gtest.h>

#include "src/ambient_server/ambient_stream.hpp"
#include "src/ambient_server/byte_ranges.hpp"
#include "src/ambient_server/request_head.hpp"

namespace sorvel::ambient_server {
namespace {

TEST(ByteRanges, AnswerRangesOfAThousandByteFile) {
  struct Case {
    const char* value;
    RangeOutcome outcome;
    std::vector<ByteRange> ranges;
  };
  // Ranges are an offset and a length, so "0-99" is {0, 100}. Ends past the file are cut:
  // "990-5000" leaves 1000 - 990 = 10 bytes, and a suffix of 5000 is the whole file. Empty items
  // between commas are skipped and ranges outside the file dropped, but one malformed item makes
  // the whole value Invalid. The largest 64-bit number still parses and lies past the end, hence
  // NoOverlap; one more does not fit and is Invalid.
  const Case cases[] = {
      {"bytes=0-", RangeOutcome::Ranges, {{0, 1000}}},
      {"bytes=0-99", RangeOutcome::Ranges, {{0, 100}}},
      {"bytes=100-", RangeOutcome::Ranges, {{100, 900}}},
      {"bytes=-500", RangeOutcome::Ranges, {{500, 500}}},
      {"bytes=-5000", RangeOutcome::Ranges, {{0, 1000}}},
      {"bytes=990-5000", RangeOutcome::Ranges, {{990, 10}}},
      {"bytes= 1 - 2 ,\t, 5-9", RangeOutcome::Ranges, {{1, 2}, {5, 5}}},
      {"bytes=1000-", RangeOutcome::NoOverlap, {}},
      {"bytes=-0", RangeOutcome::NoOverlap, {}},
      {"bytes=1000-,2000-3000", RangeOutcome::NoOverlap, {}},
      {"bytes=1000-,5-9", RangeOutcome::Ranges, {{5, 5}}},
      {"", RangeOutcome::NoRange, {}},
      {"bytes=", RangeOutcome::NoRange, {}},
      {"bytes=9-5", RangeOutcome::Invalid, {}},
      {"items=0-5", RangeOutcome::Invalid, {}},
      {"Bytes=0-5", RangeOutcome::Invalid, {}},
      {"bytes=5", RangeOutcome::Invalid, {}},
      {"bytes=--5", RangeOutcome::Invalid, {}},
      {"bytes=-", RangeOutcome::Invalid, {}},
      {"bytes=+1-2", RangeOutcome::Invalid, {}},
      {"bytes=0-1,x-9", RangeOutcome::Invalid, {}},
      {"bytes=18446744073709551616-", RangeOutcome::Invalid, {}},
      {"bytes=18446744073709551615-", RangeOutcome::NoOverlap, {}},
  };
  for (const Case& c : cases) {
    const RangeVerdict verdict = evaluate_byte_ranges(c.value, 1000);
    EXPECT_EQ(verdict.outcome, c.outcome) << c.value;
    EXPECT_EQ(verdict.ranges, c.ranges) << c.value;
  }
}

// The stream that the request heads below are judged against; its 1000 bytes decide the range
// results.
const StreamTarget kTarget{"127.0.0.1:4711", "/5f0c2a8e-0b7d-4c39-9a51-2f6e1d0c3b4a", 1000, "audio/wav"};

// Adds the blank line that ends a head; the caller's lines bring their own line ends.
std::string head(const std::string& first_lines) { return first_lines + "\r\n"; }
// A valid GET with the right Host, followed by extra fields, so that a case varies only those.
std::string get(const std::string& fields) {
  return head("GET " + kTarget.stream_path + " HTTP/1.1\r\nHost: " + kTarget.stream_host + "\r\n" + fields);
}

TEST(RequestHead, ChoosesTheStatusByTheFirstFailingRule) {
  std::string many;
  // 32 fields are the most allowed, and the Host counts as one: get() makes it 33 and gives 400,
  // while without a Host the count passes and its absence gives 403.
  for (int i = 0; i < 32; ++i) many += "X-" + std::to_string(i) + ": a\r\n";
  struct Case {
    std::string head;
    int status;
  };
  // A HEAD answers 200 even with a malformed Range, and a GET for several ranges gets the whole
  // file. A Range field with an empty value is a 416, although evaluate_byte_ranges() calls an
  // empty value NoRange. A repeated Range is a 400, but a repeated Host is a 403, even when both
  // are right. A Content-Length is accepted only when it announces no body.
  const Case cases[] = {
      {get(""), 200},
      {head("HEAD " + kTarget.stream_path + " HTTP/1.1\r\nHost: " + kTarget.stream_host +
            "\r\nRange: bytes=5-9\r\n"),
       200},
      {head("HEAD " + kTarget.stream_path + " HTTP/1.1\r\nHost: " + kTarget.stream_host +
            "\r\nRange: items\r\n"),
       200},
      {get("Range: bytes=5-9\r\n"), 206},
      {get("range: bytes=0-1,5-9\r\n"), 200},
      {get("Range: bytes=1000-\r\n"), 416},
      {get("Range: \r\n"), 416},
      {get("Content-Length: 0\r\n"), 200},
      {get("Content-Length: 5\r\n"), 400},
      {get("Transfer-Encoding: chunked\r\n"), 400},
      {get("Range: bytes=0-1\r\nRange: bytes=0-1\r\n"), 400},
      {get("Range: bytes=\xff\r\n"), 400},
      {get(many), 400},                                                    // 33 fields with Host
      {head("GET " + kTarget.stream_path + " HTTP/1.1\r\n" + many), 403},  // 32 fields, none a Host
      {head("get " + kTarget.stream_path + " HTTP/1.1\r\nHost: " + kTarget.stream_host + "\r\n"), 405},
      {head("POST " + kTarget.stream_path + " HTTP/1.1\r\nHost: " + kTarget.stream_host + "\r\n"), 405},
      {head("GET " + kTarget.stream_path + "?a=1 HTTP/1.1\r\nHost: " + kTarget.stream_host + "\r\n"), 404},
      {head("GET /../etc/passwd HTTP/1.1\r\nHost: " + kTarget.stream_host + "\r\n"), 404},
      {head("GET " + kTarget.stream_path + "/../x HTTP/1.1\r\nHost: " + kTarget.stream_host + "\r\n"), 404},
      {head("GET http://" + kTarget.stream_host + kTarget.stream_path +
            " HTTP/1.1\r\nHost: " + kTarget.stream_host + "\r\n"),
       404},
      {head("GET " + kTarget.stream_path + " HTTP/1.1\r\nHost: localhost:4711\r\n"), 403},
      {get("Host: " + kTarget.stream_host + "\r\n"), 403},
      {head("GET " + kTarget.stream_path + " HTTP/1.1\r\n"), 403},
      {get("Range: bytes=0-1\r\nHost: evil\r\n"), 403},  // the Host decides before the unit
      {head("GET " + kTarget.stream_path + " HTTP/1.1\r\nHost: 127.0.0.1:4711 \r\n"),
       200},  // spaces are not the value
      {head("nonsense\r\n"), 400},
  };
  for (const Case& c : cases) EXPECT_EQ(answer_request_head(c.head, kTarget).status, c.status) << c.head;
}

TEST(RequestHead, WritesTheHeadsOfEachKindOfAnswer) {
  // The last 100 of 1000 bytes start at 900; Content-Range names the last byte inclusively, so it
  // ends at 999 and not 1000.
  EXPECT_EQ(response_head(answer_request_head(get("Range: bytes=-100\r\n"), kTarget), kTarget),
            "HTTP/1.1 206 Partial Content\r\nContent-Type: audio/wav\r\nContent-Length: 100\r\n"
            "Accept-Ranges: bytes\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
            "Connection: close\r\nContent-Range: bytes 900-999/1000\r\n\r\n");
  // Errors share one reason word and have no body or Content-Type. Of the two written here only
  // the 416 carries a Content-Range, giving the size without a range.
  EXPECT_EQ(response_head(error_answer(416), kTarget),
            "HTTP/1.1 416 Error\r\nContent-Length: 0\r\nConnection: close\r\nCache-Control: no-store\r\n"
            "Content-Range: bytes */1000\r\n\r\n");
  EXPECT_EQ(
      response_head(error_answer(404), kTarget),
      "HTTP/1.1 404 Error\r\nContent-Length: 0\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n");
}

TEST(LoopbackPeer, AcceptsOnlyTheLoopbackAddresses) {
  // Any 127.x.y.z address counts, not just 127.0.0.1. The IPv4-mapped form of a loopback address
  // and an empty text do not.
  for (const char* yes : {"127.0.0.1", "127.255.3.4", "::1"}) EXPECT_TRUE(loopback_peer(yes)) << yes;
  for (const char* no :
       {"10.0.0.1", "192.168.1.2", "0.0.0.0", "::ffff:127.0.0.1", "::", "fe80::1", "128.0.0.1", ""})
    EXPECT_FALSE(loopback_peer(no)) << no;
}

}  // namespace
}  // namespace sorvel::ambient_server
