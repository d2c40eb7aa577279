// A steady scene is drawn without allocating: the draw path's lists only
// grow. Every allocation through new in this test program is counted.
#include <atomic>
#include <cstdlib>
#include <new>

#include "window_fixture.h"

namespace {
// Counts the allocations made through new while a match is drawn, by replacing the global new and
// delete of the whole program. The forms of new go through counted() or countedAligned(), which
// raise gNews, and the forms of delete end in free. The test first runs frames until the lists
// have grown, then reads the counter on both sides of draw() alone. The counter is atomic, since
// new may be called from more than one thread.
std::atomic<long> gNews{0};
}

namespace {
void* counted(std::size_t size) {
  ++gNews;
  // malloc(0) may return null, which the throwing forms would take for a failure, so at least one
  // byte is asked for.
  return std::malloc(size ? size : 1);
}
void* countedAligned(std::size_t size, std::align_val_t align) {
  ++gNews;
  auto a = static_cast<std::size_t>(align);
  // The size is rounded up to a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 =
  // 128.
  return std::aligned_alloc(a, (size + a - 1) / a * a);
}
}  // namespace

// Every form, so that whatever a library news, the matching delete frees it.
void* operator new(std::size_t size) {
  if (void* p = counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = countedAligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  if (void* p = countedAligned(size, align)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

using namespace window_test;

TEST(DrawPath, ASteadyMatchIsDrawnWithoutAllocating) {
  OPEN_OR_SKIP(client, 960, 540, true);
  ASSERT_TRUE(enterMatchAndStand(*client));
  for (int i = 0; i < 30; ++i) client->frame(kFrame);  // the lists reach their size
  glm::vec2 screen = client->window().drawableSize();
  long during = 0;
  for (int i = 0; i < 30; ++i) {
    // Run before the counter is read, so what the frame itself allocates is left out of the sum.
    client->frame(kFrame, false);
    long before = gNews.load();
    client->renderer().draw(client->world(), screen);
    during += gNews.load() - before;
  }
  EXPECT_EQ(during, 0) << "allocations while drawing 30 frames of a match";
  // Without this, a sum of zero could also mean that the replaced operators were never called.
  EXPECT_GT(gNews.load(), 0) << "the counter counts";
}
