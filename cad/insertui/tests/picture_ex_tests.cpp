// The animated picture control: the GIF walk, frames, delays, disposal, the
// drawing thread, and both builds' timing on the scaled clock.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <fstream>
#include <thread>

#include "cad/insertui/picture_ex.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "tests/support/pictures.h"
#include "tests/support/qt_wait.h"
#include "tests/support/testsupport.h"

using namespace insertui;
using kvxtest::GifBuilder;
using kvxtest::GifFrameParams;
using platform::ui::RGB;

namespace {

const std::array<QRgb, 4> kPalette = {qRgb(255, 255, 255), qRgb(0, 0, 255), qRgb(0, 160, 0), qRgb(200, 30, 30)};
const QRgb kA = qRgb(0, 0, 255), kB = qRgb(0, 160, 0), kC = qRgb(200, 30, 30);

GifFrameParams frame(int left, int top, int w, int h, uint8_t fill, int delay, int disposal) {
  GifFrameParams f;
  f.left = left;
  f.top = top;
  f.width = w;
  f.height = h;
  f.fill = fill;
  f.delay = delay;
  f.disposal = disposal;
  return f;
}

bool load(CPictureEx& picture, const std::string& bytes) {
  return picture.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Waits (pumping the GUI thread) until the control has drawn n frames.
bool waitDrawn(const CPictureEx& picture, uint64_t n, int timeoutMs = 10000) {
  return kvxtest::pumpUntil([&] { return picture.GetFramesDrawn() >= n; }, timeoutMs);
}

bool filled(const QImage& canvas, const QRect& rect, QRgb colour) {
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (canvas.pixel(x, y) != colour) return false;
  return true;
}

class ScaledClock {
 public:
  explicit ScaledClock(double scale) : old_(platform::base::clockScale()) { platform::base::setClockScale(scale); }
  ~ScaledClock() { platform::base::setClockScale(old_); }

 private:
  double old_;
};

}  // namespace

TEST(PictureEx, FrameWaitFollowsTheDelayRule) {
  struct Case { uint32_t delay, ms; };
  const Case cases[] = {{0, 100}, {1, 100}, {4, 100}, {5, 50}, {10, 100}, {65535, 655350},
                        {0xFFFFFFFFu, 100}};  // no control extension: not held forever
  for (const Case& c : cases) EXPECT_EQ(CPictureEx::FrameWaitMs(c.delay), c.ms) << c.delay;
}

TEST(PictureEx, WalkGivesEveryFrameWithItsDelayDisposalAndRectangle) {
  GifBuilder gif(16, 12, kPalette);
  gif.loop().comment("made by the test");
  for (int i = 0; i < 12; ++i) gif.frame(frame(i % 4, i % 3, 4 + i % 5, 3, uint8_t(1 + i % 3), 10, 1));
  CPictureEx picture(kAcadPlugPicture);
  ASSERT_TRUE(load(picture, gif.bytes()));
  EXPECT_TRUE(picture.IsGIF());
  EXPECT_EQ(picture.GetSize(), QSize(16, 12));
  EXPECT_EQ(picture.size(), QSize(16, 12));  // the window takes the picture's size
  const auto frames = picture.GetFrames();
  ASSERT_EQ(frames.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(frames[i].m_nDelay, 10u);
    EXPECT_EQ(frames[i].m_nDisposal, 1);
    EXPECT_EQ(QRect(frames[i].m_nLeft, frames[i].m_nTop, frames[i].m_nWidth, frames[i].m_nHeight),
              QRect(i % 4, i % 3, 4 + i % 5, 3));
    EXPECT_EQ(frames[i].m_pPicture->image().size(), QSize(4 + i % 5, 3));
  }
  // The canvas is ready in the menu colour; the background is the button face.
  EXPECT_TRUE(filled(picture.GetCanvas(), QRect(0, 0, 16, 12), platform::ui::toPixel(platform::ui::GetSysColor(platform::ui::COLOR_MENU))));
  EXPECT_EQ(picture.GetBkColor(), platform::ui::GetSysColor(platform::ui::COLOR_BTNFACE));
}

// 12 frames of delay 10 play at 100 ms a frame in acadplug's build and 120 ms
// in insertui's; after the last frame the canvas is cleared and frame 1 follows.
class PictureExTiming : public ::testing::TestWithParam<std::pair<const char*, PictureExBuild>> {};

TEST_P(PictureExTiming, TwelveFramesOfDelayTen) {
  const PictureExBuild build = GetParam().second;
  // A clock at half speed: the waits are twice as long in real time, so the
  // scheduling slack of a busy machine counts half on the clock.
  ScaledClock clock(2.0);
  GifBuilder gif(8, 8, kPalette);
  for (int i = 0; i < 12; ++i) gif.frame(frame(0, 0, 8, 8, uint8_t(1 + i % 3), 10, 1));
  CPictureEx picture(build);
  ASSERT_TRUE(load(picture, gif.bytes()));
  EXPECT_FALSE(picture.ShowPicture());  // no caller uses the result of an animation's start
  ASSERT_TRUE(waitDrawn(picture, 1));
  EXPECT_TRUE(picture.IsPlaying());
  const uint32_t start = platform::base::tickCount();
  ASSERT_TRUE(waitDrawn(picture, 13));
  const uint32_t elapsed = platform::base::tickCount() - start;
  EXPECT_EQ(picture.GetCurrentFrame(), 0u);  // frame 1 again after frame 12
  picture.StopAnimation();
  const uint32_t perFrame = build.pauseAfterDelayMs ? 120 : 100;
  EXPECT_GE(elapsed, 12 * perFrame - 30);  // less the lag of seeing frame 1
  EXPECT_LT(elapsed, 12 * (perFrame + 15));
}

INSTANTIATE_TEST_SUITE_P(Builds, PictureExTiming,
                         ::testing::Values(std::make_pair("acadplug", kAcadPlugPicture),
                                           std::make_pair("insertui", kInsertUiPicture)),
                         [](const auto& info) { return std::string(info.param.first); });

TEST(PictureEx, ShortDelaysAndFramesWithoutControlExtensionShowForOneHundredMs) {
  ScaledClock clock(0.5);
  for (int delay : {0, 1, 4}) {
    GifBuilder gif(4, 4, kPalette);
    gif.frame(frame(0, 0, 4, 4, 1, delay, 0)).frame(frame(0, 0, 4, 4, 2, delay, 0));
    CPictureEx picture(kAcadPlugPicture);
    ASSERT_TRUE(load(picture, gif.bytes()));
    picture.ShowPicture();
    ASSERT_TRUE(waitDrawn(picture, 1));
    const uint32_t start = platform::base::tickCount();
    ASSERT_TRUE(waitDrawn(picture, 5));
    const uint32_t elapsed = platform::base::tickCount() - start;
    EXPECT_GE(elapsed, 4 * 100u - 20) << delay;  // less the lag of seeing frame 1
    EXPECT_LT(elapsed, 2 * 4 * 100u) << delay;
  }
  // Frames without a graphic control extension: all-ones delay, and the
  // animation goes on.
  GifFrameParams bare = frame(0, 0, 4, 4, 1, 0, 0);
  bare.controlExtension = false;
  GifBuilder gif(4, 4, kPalette);
  gif.frame(bare).frame(bare);
  CPictureEx picture(kAcadPlugPicture);
  ASSERT_TRUE(load(picture, gif.bytes()));
  ASSERT_EQ(picture.GetFrameCount(), 2u);
  EXPECT_EQ(picture.GetFrames()[0].m_nDelay, 0xFFFFFFFFu);
  EXPECT_EQ(picture.GetFrames()[0].m_nDisposal, 0);
  picture.ShowPicture();
  EXPECT_TRUE(waitDrawn(picture, 4, 3000));
}

TEST(PictureEx, DisposalTwoLeavesBackgroundAndThreeRestoresWhatLayUnder) {
  ScaledClock clock(0.2);
  for (int disposal : {2, 3}) {
    // Frame 1 covers everything, frame 2 a corner with the disposal under
    // test, frame 3 the opposite corner and holds.
    GifBuilder gif(8, 8, kPalette);
    gif.frame(frame(0, 0, 8, 8, 1, 5, 1))
        .frame(frame(0, 0, 4, 4, 2, 5, disposal))
        .frame(frame(4, 4, 4, 4, 3, 60000, 1));
    CPictureEx picture(kAcadPlugPicture);
    ASSERT_TRUE(load(picture, gif.bytes()));
    picture.SetBackground(RGB(255, 255, 255));
    picture.ShowPicture();
    ASSERT_TRUE(waitDrawn(picture, 3));
    const QImage canvas = picture.GetCanvas();
    picture.StopAnimation();
    const QRgb corner = disposal == 2 ? qRgb(255, 255, 255) : kA;
    EXPECT_TRUE(filled(canvas, QRect(0, 0, 4, 4), corner)) << disposal;
    EXPECT_TRUE(filled(canvas, QRect(4, 4, 4, 4), kC)) << disposal;
    EXPECT_TRUE(filled(canvas, QRect(4, 0, 4, 4), kA)) << disposal;
    EXPECT_TRUE(filled(canvas, QRect(0, 4, 4, 4), kA)) << disposal;
  }
}

// A frame reaching past the logical screen shows the part inside it (with
// the right pixels of its own image); one wholly outside is left out.
TEST(PictureEx, FramesPartlyOutsideTheScreenAreClipped) {
  ScaledClock clock(0.2);
  GifFrameParams corner = frame(5, 4, 6, 5, 0, 60000, 1);  // 3 x 2 of it inside the 8 x 6 screen
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) corner.pixels.push_back(x == 0 && y == 0 ? 3 : 2);
  GifBuilder gif(8, 6, kPalette);
  gif.frame(frame(0, 0, 8, 6, 1, 5, 1)).frame(frame(9, 0, 2, 2, 3, 5, 1)).frame(corner);
  CPictureEx picture(kAcadPlugPicture);
  ASSERT_TRUE(load(picture, gif.bytes()));
  const auto frames = picture.GetFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(QRect(frames[1].m_nLeft, frames[1].m_nTop, frames[1].m_nWidth, frames[1].m_nHeight), QRect(5, 4, 3, 2));
  EXPECT_EQ(frames[1].m_pPicture->image().size(), QSize(3, 2));
  picture.ShowPicture();
  ASSERT_TRUE(waitDrawn(picture, 2));
  const QImage canvas = picture.GetCanvas();
  picture.StopAnimation();
  EXPECT_EQ(canvas.pixel(5, 4), kC);  // the frame's own first pixel, not scaled
  EXPECT_TRUE(filled(canvas, QRect(6, 4, 2, 2), kB));
  EXPECT_TRUE(filled(canvas, QRect(5, 5, 1, 1), kB));
  EXPECT_TRUE(filled(canvas, QRect(0, 0, 8, 4), kA));
}

// Frames x screen area (plus the frames' own areas) is bounded before any
// frame is decoded: a few bytes claiming a huge screen and many frames are
// refused, and just under the bound loads.
TEST(PictureEx, TheDecodedSizeOfAnAnimationIsBounded) {
  struct Case {
    int side, frames;
    bool loads;
  };
  // 2^26 pixels: 67 frames of a 1000 x 1000 screen fit, 68 do not.
  const Case cases[] = {{1000, 67, true}, {1000, 68, false}, {4000, 100, false}, {65535, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.side << " x " << c.frames);
    GifBuilder gif(c.side, c.side, kPalette);
    for (int i = 0; i < c.frames; ++i) gif.frame(frame(i, 0, 1, 1, 1, 10, 1));
    CPictureEx picture(kAcadPlugPicture);
    EXPECT_EQ(load(picture, gif.bytes()), c.loads);
    EXPECT_EQ(picture.GetFrameCount(), c.loads ? static_cast<size_t>(c.frames) : 0u);
  }
  // Frames whose own declared areas pass the bound, on a small screen (their
  // data is a single pixel: the bound comes before decoding).
  GifFrameParams huge = frame(0, 0, 6000, 6000, 1, 10, 1);
  huge.pixels = {1};
  GifBuilder big(8, 8, kPalette);
  big.frame(huge).frame(huge);
  CPictureEx picture(kAcadPlugPicture);
  EXPECT_FALSE(load(picture, big.bytes()));
  EXPECT_EQ(picture.GetFrameCount(), 0u);
}

TEST(PictureEx, AFramesTransparentPixelsLeaveTheCanvasUnderThem) {
  ScaledClock clock(0.2);
  // Frame 2 is green with a transparent middle column: the blue of frame 1
  // shows through it, so the frame's control extension reached the loader.
  GifFrameParams see = frame(0, 0, 3, 2, 0, 60000, 1);
  see.pixels = {2, 0, 2, 2, 0, 2};
  see.transparentIndex = 0;
  GifBuilder gif(3, 2, kPalette);
  gif.frame(frame(0, 0, 3, 2, 1, 5, 1)).frame(see);
  CPictureEx picture(kAcadPlugPicture);
  ASSERT_TRUE(load(picture, gif.bytes()));
  picture.ShowPicture();
  ASSERT_TRUE(waitDrawn(picture, 2));
  const QImage canvas = picture.GetCanvas();
  picture.StopAnimation();
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(canvas.pixel(0, y), kB) << y;
    EXPECT_EQ(canvas.pixel(1, y), kA) << y;
    EXPECT_EQ(canvas.pixel(2, y), kB) << y;
  }
}

TEST(PictureEx, AfterTheLastFrameTheCanvasIsClearedToTheBackground) {
  ScaledClock clock(1.0);
  GifBuilder gif(8, 8, kPalette);
  gif.frame(frame(0, 0, 4, 4, 1, 5, 1)).frame(frame(4, 4, 4, 4, 2, 5, 1)).frame(frame(4, 0, 4, 4, 3, 5, 1));
  CPictureEx picture(kAcadPlugPicture);
  ASSERT_TRUE(load(picture, gif.bytes()));
  picture.SetBackground(RGB(255, 255, 255));
  picture.ShowPicture();
  ASSERT_TRUE(waitDrawn(picture, 3));
  ASSERT_TRUE(waitDrawn(picture, 4));  // frame 1 of the second round, 50 ms on screen
  const QImage canvas = picture.GetCanvas();
  picture.StopAnimation();
  EXPECT_TRUE(filled(canvas, QRect(0, 0, 4, 4), kA));
  EXPECT_TRUE(filled(canvas, QRect(4, 4, 4, 4), qRgb(255, 255, 255)));
  EXPECT_TRUE(filled(canvas, QRect(4, 0, 4, 4), qRgb(255, 255, 255)));
}

TEST(PictureEx, StopDuringALongDelayReturnsAtOnceAndResumeContinuesFromThatFrame) {
  ScaledClock clock(1.0);
  GifBuilder gif(8, 8, kPalette);
  gif.frame(frame(0, 0, 8, 8, 1, 5, 1)).frame(frame(0, 0, 8, 8, 2, 1000, 1)).frame(frame(0, 0, 8, 8, 3, 5, 1));
  CPictureEx picture(kInsertUiPicture);
  ASSERT_TRUE(load(picture, gif.bytes()));
  picture.ShowPicture();
  ASSERT_TRUE(waitDrawn(picture, 2));  // frame 2, in its 10-second delay
  QElapsedTimer timer;
  timer.start();
  picture.StopAnimation();
  EXPECT_LT(timer.elapsed(), 500);
  EXPECT_FALSE(picture.IsPlaying());
  EXPECT_EQ(picture.GetCurrentFrame(), 1u);
  EXPECT_TRUE(filled(picture.GetCanvas(), QRect(0, 0, 8, 8), kB));  // the canvas keeps the last state

  picture.SetBackground(RGB(255, 255, 255));
  EXPECT_TRUE(filled(picture.GetCanvas(), QRect(0, 0, 8, 8), qRgb(255, 255, 255)));
  picture.ShowPicture();
  ASSERT_TRUE(waitDrawn(picture, 3));
  EXPECT_EQ(picture.GetCurrentFrame(), 1u);  // frame 2 drawn again, not frame 1
  EXPECT_TRUE(filled(picture.GetCanvas(), QRect(0, 0, 8, 8), kB));
  timer.restart();
  picture.StopAnimation();
  EXPECT_LT(timer.elapsed(), 500);
}

TEST(PictureEx, DestroyingTheControlWhilePlayingEndsTheThreadFirst) {
  GifBuilder gif(8, 8, kPalette);
  gif.frame(frame(0, 0, 8, 8, 1, 1000, 1)).frame(frame(0, 0, 8, 8, 2, 1000, 1));
  QWidget parent;
  auto* picture = new CPictureEx(kInsertUiPicture, &parent);
  ASSERT_TRUE(load(*picture, gif.bytes()));
  parent.show();
  picture->ShowPicture();
  ASSERT_TRUE(waitDrawn(*picture, 1));
  QElapsedTimer timer;
  timer.start();
  delete picture;
  EXPECT_LT(timer.elapsed(), 500);
  // Updates the thread posted before it ended find no window.
  platform::win::pumpEvents(20);
}

TEST(PictureEx, OneImageGifIsAStillPictureAtTheLogicalScreenSize) {
  GifFrameParams f = frame(0, 0, 6, 5, 0, 10, 0);
  f.pixels = {1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3, 0, 0, 0, 0, 0, 0};
  const std::string bytes = GifBuilder(6, 5, kPalette).comment("one").frame(f).bytes();
  CPictureEx picture(kAcadPlugPicture);
  EXPECT_FALSE(picture.ShowPicture());  // nothing loaded
  ASSERT_TRUE(load(picture, bytes));
  EXPECT_TRUE(picture.IsGIF());
  EXPECT_EQ(picture.GetFrameCount(), 0u);
  EXPECT_TRUE(picture.ShowPicture());
  EXPECT_FALSE(picture.IsPlaying());
  const QImage canvas = picture.GetCanvas();
  EXPECT_EQ(canvas.size(), QSize(6, 5));
  EXPECT_EQ(canvas.pixel(0, 0), kA);
  EXPECT_EQ(canvas.pixel(2, 1), kB);
  EXPECT_EQ(canvas.pixel(5, 3), kC);
  EXPECT_EQ(canvas.pixel(5, 4), qRgb(255, 255, 255));
}

TEST(PictureEx, OtherPicturesAreStillAndSizedFromHimetric) {
  CPictureEx picture(kInsertUiPicture);
  ASSERT_TRUE(load(picture, kvxtest::pngBytes(96, 96, QColor(10, 20, 30))));
  EXPECT_FALSE(picture.IsGIF());
  EXPECT_EQ(picture.GetSize(), QSize(96, 96));
  EXPECT_EQ(picture.size(), QSize(96, 96));
  EXPECT_TRUE(picture.ShowPicture());
  EXPECT_EQ(picture.GetCanvas().pixel(50, 50), qRgb(10, 20, 30));

  // "GIF" with another version is not walked as a GIF; the loader still reads it.
  GifBuilder odd(4, 4, kPalette, "88a");
  odd.frame(frame(0, 0, 4, 4, 1, 10, 0)).frame(frame(0, 0, 4, 4, 2, 10, 0));
  ASSERT_TRUE(load(picture, odd.bytes()));
  EXPECT_FALSE(picture.IsGIF());
  EXPECT_EQ(picture.GetFrameCount(), 0u);
  EXPECT_EQ(picture.GetSize(), QSize(4, 4));
  EXPECT_TRUE(picture.ShowPicture());
}

TEST(PictureEx, BrokenDataFailsCleanly) {
  const std::string good = GifBuilder(4, 4, kPalette)
                               .frame(frame(0, 0, 4, 4, 1, 10, 0))
                               .frame(frame(0, 0, 4, 4, 2, 10, 0))
                               .bytes();
  GifFrameParams empty = frame(0, 0, 0, 0, 1, 10, 0);
  std::string runaway = GifBuilder(4, 4, kPalette).bytes(false);
  runaway += std::string("\x21\xFE\x05" "ab", 5);  // a comment whose sub-block runs past the end
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"header shorter than 13 bytes", good.substr(0, 11)},
      {"colour table past the end", good.substr(0, 20)},
      {"image descriptor past the end", good.substr(0, 40)},
      {"image sub-blocks past the end", good.substr(0, 50)},
      {"runaway sub-block chain", runaway},
      {"unrecognised first block", GifBuilder(4, 4, kPalette).raw("\x99\x01\x02").bytes()},
      {"only a trailer", GifBuilder(4, 4, kPalette).bytes()},
      {"all frames fail to decode", GifBuilder(4, 4, kPalette).frame(empty).frame(empty).bytes()},
      {"not a picture", std::string("plain text, not a picture")},
      {"empty", std::string()},
  };
  for (const Case& c : cases) {
    CPictureEx picture(kAcadPlugPicture);
    EXPECT_FALSE(load(picture, c.bytes)) << c.name;
    EXPECT_FALSE(picture.ShowPicture()) << c.name;
    EXPECT_EQ(picture.GetFrameCount(), 0u) << c.name;
  }
  // A GIF cut in its second frame keeps the first as a still picture.
  CPictureEx cut(kAcadPlugPicture);
  ASSERT_TRUE(load(cut, good.substr(0, good.size() - 6)));
  EXPECT_EQ(cut.GetFrameCount(), 0u);
  EXPECT_TRUE(cut.ShowPicture());
  EXPECT_EQ(cut.GetCanvas().pixel(1, 1), kA);
  // The frames before an unrecognised block play.
  const std::string tail = GifBuilder(4, 4, kPalette)
                               .frame(frame(0, 0, 4, 4, 1, 10, 0))
                               .frame(frame(0, 0, 4, 4, 2, 10, 0))
                               .raw("\x77garbage")
                               .bytes();
  CPictureEx partial(kAcadPlugPicture);
  ASSERT_TRUE(load(partial, tail));
  EXPECT_EQ(partial.GetFrameCount(), 2u);
  EXPECT_FALSE(partial.LoadFromMemory(nullptr, 10));
}

TEST(PictureEx, LoadFromFileReadsThroughTheMappedPathAndKeepsThePictureOnFailure) {
  kvxtest::TempDir dir;
  const std::string host = dir.str() + "/Waiting.gif";
  const std::string bytes = GifBuilder(4, 4, kPalette)
                                .frame(frame(0, 0, 4, 4, 1, 10, 0))
                                .frame(frame(0, 0, 4, 4, 2, 10, 0))
                                .bytes();
  std::ofstream(host, std::ios::binary) << bytes;
  CPictureEx picture(kInsertUiPicture);
  ASSERT_TRUE(picture.LoadFromFile(platform::base::fromHostPath(host)));
  EXPECT_EQ(picture.GetFrameCount(), 2u);
  EXPECT_FALSE(picture.LoadFromFile(platform::base::fromHostPath(dir.str() + "/missing.gif")));
  EXPECT_EQ(picture.GetFrameCount(), 2u);
  picture.ReleasePicture();
  EXPECT_EQ(picture.GetFrameCount(), 0u);
  EXPECT_EQ(picture.GetSize(), QSize(0, 0));
  EXPECT_EQ(picture.GetBkColor(), RGB(255, 255, 255));
  EXPECT_TRUE(picture.GetCanvas().isNull());
}

TEST(PictureEx, SetBackgroundBeforeALoadChangesNothing) {
  CPictureEx picture(kAcadPlugPicture);
  picture.SetBackground(RGB(1, 2, 3));
  EXPECT_EQ(picture.GetBkColor(), RGB(255, 255, 255));
  EXPECT_TRUE(picture.GetCanvas().isNull());
}

TEST(PictureEx, LinkBehaviourBelongsToTheInsertUiBuildOnly) {
  QWidget parent;
  auto* insertuiBuild = new CPictureEx(kInsertUiPicture, &parent);
  auto* acadplugBuild = new CPictureEx(kAcadPlugPicture, &parent);
  parent.show();
  EXPECT_FALSE(insertuiBuild->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(acadplugBuild->testAttribute(Qt::WA_TransparentForMouseEvents));
  for (CPictureEx* p : {insertuiBuild, acadplugBuild}) {
    QEnterEvent enter(QPointF(1, 1), p->mapToGlobal(QPointF(1, 1)), p->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(p, &enter);
  }
  EXPECT_EQ(insertuiBuild->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(acadplugBuild->cursor().shape(), Qt::ArrowCursor);
}
