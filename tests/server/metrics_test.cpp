// The metrics registry and its Prometheus text.
#include <gtest/gtest.h>

#include <thread>

#include "server/metrics.h"
#include "server/prometheus_text.h"

namespace server {
namespace {

TEST(Metrics, TextParsesAndCarriesEveryKind) {
  MetricsRegistry m;
  // The two counters share a name and a help text and differ only in the shard label, so they must
  // come out as two series of one family. The reader fails on a series that is repeated.
  m.counter("torvane_messages_in_total", "Messages received", {{"shard", "0"}}).add(5);
  m.counter("torvane_messages_in_total", "Messages received", {{"shard", "1"}}).add(2);
  // The label value holds quotes and a line break. Written raw, the break would split the sample
  // over two lines, so the text must carry it escaped, as the expected series below spells it.
  m.counter("torvane_refused_total", "Refused operations", {{"reason", "room \"full\"\n"}}).add();
  m.gauge("torvane_rooms", "Rooms held", {{"shard", "0"}}).set(12);
  // The bounds go in out of order. Of the five values, 0.00005 falls under 0.0001, the two 0.0005
  // raise the next bucket to 3, 0.005 makes it 4, and 1.0 lies past the last bound, so only +Inf
  // counts it.
  Histogram& h = m.histogram("torvane_service_seconds", "Time of one service pass", {0.001, 0.0001, 0.01});
  for (double v : {0.00005, 0.0005, 0.0005, 0.005, 1.0}) h.observe(v);

  const std::string text = m.render();
  const auto parsed = test_support::parsePrometheus(text);
  ASSERT_EQ(parsed.error, "") << text;
  EXPECT_EQ(parsed.value("torvane_messages_in_total{shard=\"0\"}"), 5);
  EXPECT_EQ(parsed.value("torvane_messages_in_total{shard=\"1\"}"), 2);
  EXPECT_EQ(parsed.value("torvane_refused_total{reason=\"room \\\"full\\\"\\n\"}"), 1);
  EXPECT_EQ(parsed.value("torvane_rooms{shard=\"0\"}"), 12);
  // Buckets are sorted and cumulative, and +Inf equals the count.
  EXPECT_EQ(parsed.value("torvane_service_seconds_bucket{le=\"0.0001\"}"), 1);
  EXPECT_EQ(parsed.value("torvane_service_seconds_bucket{le=\"0.001\"}"), 3);
  EXPECT_EQ(parsed.value("torvane_service_seconds_bucket{le=\"0.01\"}"), 4);
  EXPECT_EQ(parsed.value("torvane_service_seconds_bucket{le=\"+Inf\"}"), 5);
  EXPECT_EQ(parsed.value("torvane_service_seconds_count"), 5);
  EXPECT_NEAR(parsed.value("torvane_service_seconds_sum"), 1.00605, 1e-9);
  EXPECT_EQ(parsed.types.at("torvane_service_seconds"), "histogram");
}

TEST(Metrics, SameNameAndLabelsGiveTheSameMetricAndKindsDoNotMix) {
  MetricsRegistry m;
  Counter& a = m.counter("c_total", "help", {{"shard", "0"}});
  // Addresses are compared, not values: callers keep the reference and add to it later, so a
  // second lookup must give the very same object.
  EXPECT_EQ(&a, &m.counter("c_total", "help", {{"shard", "0"}}));
  EXPECT_NE(&a, &m.counter("c_total", "help", {{"shard", "1"}}));
  EXPECT_THROW(m.gauge("c_total", "help"), std::logic_error);
  EXPECT_THROW(m.counter("bad name", "help"), std::logic_error);
  EXPECT_THROW(m.counter("ok_total", "help", {{"le", "1"}}), std::logic_error);
}

// Shards add without a lock while the HTTP thread reads: nothing is lost.
TEST(Metrics, CountersAddUpAcrossThreads) {
  MetricsRegistry m;
  Counter& c = m.counter("hits_total", "help");
  Histogram& h = m.histogram("pass_seconds", "help", {0.5});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        c.add();
        h.observe(0.25);
      }
    });
  }
  // These renders may run while the threads still add, so only the form of the text is checked,
  // not its numbers.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(test_support::parsePrometheus(m.render()).error, "");
  for (std::thread& t : threads) t.join();
  // Read after the joins, so the totals are final: 4 threads times 10000. As 0.25 lies under the
  // only bound, 0.5, the first bucket holds them all.
  EXPECT_EQ(c.value(), 40000.0);
  EXPECT_EQ(h.count(), 40000u);
  EXPECT_EQ(h.cumulative(0), 40000u);
}

}  // namespace
}  // namespace server
