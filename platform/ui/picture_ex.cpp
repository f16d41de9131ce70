#include "platform/ui/picture_ex.h"

#include <QPaintEvent>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/com/stream.h"
#include "platform/ui/dialog_units.h"
#include "platform/win/gui_thread.h"

namespace platform::ui {

using platform::ui::COLORREF;
using platform::ui::RGB;

// What the drawing thread shares with the control. The thread holds it as
// long as it runs, so nothing it uses is freed before it has ended, even when
// a stop gave up waiting for it.
struct CPictureEx::Animation {
  std::mutex mutex;  // guards the canvas, the saved background, the colour and the window
  QImage canvas;
  bool canvasReady = false;
  std::optional<QImage> savedBackground;  // the area under a frame of disposal 3
  COLORREF background = RGB(255, 255, 255);
  QWidget* window = nullptr;

  std::vector<GifFrame> frames;  // changed only while no drawing thread runs
  std::atomic<unsigned> currentFrame{0};
  std::atomic<bool> playing{false};
  std::atomic<bool> exitFlag{false};
  std::atomic<uint64_t> framesDrawn{0};
  uint32_t pauseAfterDelayMs = 0;

  // The exit event: manual reset, not signalled at first.
  std::mutex eventMutex;
  std::condition_variable eventCv;
  bool eventSignalled = false;

  // The drawing thread and its end.
  std::thread thread;
  std::mutex doneMutex;
  std::condition_variable doneCv;
  bool done = false;

  void SetExitEvent() {
    std::lock_guard lock(eventMutex);
    eventSignalled = true;
    eventCv.notify_all();
  }
  void ResetExitEvent() {
    std::lock_guard lock(eventMutex);
    eventSignalled = false;
  }
  // Waits on the exit event for `ms` of the system's clock; true when signalled.
  bool WaitExitEvent(uint32_t ms) {
    std::unique_lock lock(eventMutex);
    const std::chrono::duration<double, std::milli> wait(ms * platform::base::clockScale());
    return eventCv.wait_for(lock, wait, [this] { return eventSignalled; });
  }
};

namespace {

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

QRect FrameRect(const GifFrame& f) { return QRect(f.m_nLeft, f.m_nTop, f.m_nWidth, f.m_nHeight); }

// Renders a picture whole and upright into a rectangle of the canvas.
bool RenderInto(QImage& canvas, const platform::ui::Picture& picture, const QRect& rect) {
  QPainter painter(&canvas);
  const int32_t hmWidth = picture.himetricWidth(), hmHeight = picture.himetricHeight();
  return picture.render(painter, rect.left(), rect.top(), rect.width(), rect.height(), 0, hmHeight,
                        hmWidth, -hmHeight);
}

void FillRect(QImage& canvas, const QRect& rect, COLORREF colour) {
  QPainter painter(&canvas);
  painter.fillRect(rect, platform::ui::toQColor(colour));
}

// Asks the window to repaint from the canvas (InvalidateRect without erase).
void Invalidate(const std::shared_ptr<CPictureEx::Animation>& animation);

}  // namespace

// ---------------------------------------------------------------------------

CPictureEx::CPictureEx(const PictureExBuild& build, QWidget* parent)
    : CStaticLink(build.linkBehaviour, parent), m_build(build), m_animation(std::make_shared<Animation>()) {
  m_animation->window = this;
  m_animation->pauseAfterDelayMs = build.pauseAfterDelayMs;
}

CPictureEx::~CPictureEx() {
  ReleasePicture();
  std::lock_guard lock(m_animation->mutex);
  m_animation->window = nullptr;
}

uint32_t CPictureEx::FrameWaitMs(uint32_t delay) {
  if (delay == 0xFFFFFFFFu) return 100;
  return delay >= 5 ? delay * 10 : 100;
}

bool CPictureEx::IsPlaying() const { return m_animation->playing; }
size_t CPictureEx::GetFrameCount() const { return m_animation->frames.size(); }
unsigned CPictureEx::GetCurrentFrame() const { return m_animation->currentFrame; }
std::vector<GifFrame> CPictureEx::GetFrames() const { return m_animation->frames; }
uint64_t CPictureEx::GetFramesDrawn() const { return m_animation->framesDrawn; }

COLORREF CPictureEx::GetBkColor() const {
  std::lock_guard lock(m_animation->mutex);
  return m_animation->background;
}

QImage CPictureEx::GetCanvas() const {
  std::lock_guard lock(m_animation->mutex);
  QImage copy = m_animation->canvas;
  copy.detach();
  return copy;
}

// ---- loading ----

bool CPictureEx::LoadFromFile(std::wstring_view path) {
  FILE* file = platform::base::openFile(path, "rb");
  if (!file) return false;
  std::vector<uint8_t> data;
  bool read = false;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long length = std::ftell(file);
    if (length >= 0 && static_cast<unsigned long>(length) <= 0xFFFFFFFFul &&
        std::fseek(file, 0, SEEK_SET) == 0) {
      try {
        data.resize(static_cast<size_t>(length));
        read = std::fread(data.data(), 1, data.size(), file) == data.size();
      } catch (const std::bad_alloc&) {
        read = false;
      }
    }
  }
  std::fclose(file);
  if (!read) return false;
  return LoadFromMemory(data.data(), static_cast<uint32_t>(data.size()));
}

bool CPictureEx::LoadFromMemory(const void* data, uint32_t size) {
  ReleasePicture();
  if (!data) return false;  // the lock fails
  const auto* bytes = static_cast<const uint8_t*>(data);
  m_pRawData = bytes;
  m_nDataSize = size;
  struct Unlock {
    CPictureEx* self;
    ~Unlock() { self->m_pRawData = nullptr; }
  } unlock{this};

  const bool gif = size >= 6 && std::memcmp(bytes, "GIF", 3) == 0 &&
                   (std::memcmp(bytes + 3, "87a", 3) == 0 || std::memcmp(bytes + 3, "89a", 3) == 0);
  if (gif) {
    m_bIsGIF = true;
    // The header, the logical screen descriptor and the global colour table
    // must all be there before anything is read from them.
    if (size < 13) return false;
    const uint8_t packed = bytes[10];
    m_nGlobalCTSize = (packed & 0x80) ? 3u * (1u << ((packed & 7) + 1)) : 0;
    if (13u + m_nGlobalCTSize > size) return false;
    const int width = Word(bytes + 6), height = Word(bytes + 8);
    m_nCurrOffset = 13 + m_nGlobalCTSize;

    int graphicBlocks = 0;
    while (SkipNextGraphicBlock()) ++graphicBlocks;
    if (graphicBlocks == 0) return false;
    uint64_t pixels = static_cast<uint64_t>(graphicBlocks) * static_cast<uint64_t>(width) * height;
    if (graphicBlocks > 1 && pixels > kMaxAnimationPixels) return false;

    if (graphicBlocks == 1) {
      m_pRawData = nullptr;
      // A stream over the whole data, which stays the caller's.
      platform::com::ComPtr<platform::com::IStream> stream =
          platform::com::createMemoryStreamView({bytes, size});
      m_pPicture = platform::ui::loadPicture(stream.get(), size);
      stream.reset();
      if (!m_pPicture) return false;
      m_PictureSize_cx = width;
      m_PictureSize_cy = height;
      return PrepareCanvas(width, height);
    }

    m_nCurrOffset = 13 + m_nGlobalCTSize;
    const QRect screen(0, 0, width, height);
    FrameInfo info;
    while (std::optional<std::vector<uint8_t>> small = ExtractFrame(info)) {
      pixels += static_cast<uint64_t>(info.width) * static_cast<uint64_t>(info.height);
      if (pixels > kMaxAnimationPixels) {
        m_animation->frames.clear();
        m_pRawData = nullptr;
        return false;
      }
      // A frame partly outside the logical screen shows the part inside it;
      // one wholly outside shows nothing and is left out.
      const QRect own(info.left, info.top, info.width, info.height);
      const QRect shown = own.intersected(screen);
      if (shown.isEmpty()) continue;
      // The stream owns the small GIF and frees it when released.
      const auto smallSize = static_cast<uint32_t>(small->size());
      platform::com::ComPtr<platform::com::IStream> stream = platform::com::createMemoryStream(std::move(*small));
      if (!stream) continue;
      std::shared_ptr<const platform::ui::Picture> picture = platform::ui::loadPicture(stream.get(), smallSize);
      stream.reset();
      if (!picture) continue;  // frames that fail to decode are left out
      if (shown != own) {
        const QRect part = shown.translated(-own.topLeft()).intersected(picture->image().rect());
        if (part.isEmpty()) continue;
        picture = std::make_shared<const platform::ui::Picture>(picture->image().copy(part));
      }
      GifFrame frame;
      frame.m_pPicture = std::move(picture);
      frame.m_nWidth = shown.width();
      frame.m_nHeight = shown.height();
      frame.m_nLeft = shown.left();
      frame.m_nTop = shown.top();
      frame.m_nDelay = info.delay;
      frame.m_nDisposal = info.disposal;
      m_animation->frames.push_back(std::move(frame));
    }
    m_pRawData = nullptr;
    if (m_animation->frames.empty()) return false;
    m_PictureSize_cx = width;
    m_PictureSize_cy = height;
    return PrepareCanvas(width, height);
  }

  m_pRawData = nullptr;
  platform::com::ComPtr<platform::com::IStream> stream = platform::com::createMemoryStreamView({bytes, size});
  m_pPicture = platform::ui::loadPicture(stream.get(), size);
  stream.reset();
  if (!m_pPicture) return false;
  const int width = platform::ui::MulDiv(m_pPicture->himetricWidth(), platform::ui::kLogPixels, 2540);
  const int height = platform::ui::MulDiv(m_pPicture->himetricHeight(), platform::ui::kLogPixels, 2540);
  m_PictureSize_cx = width;
  m_PictureSize_cy = height;
  return PrepareCanvas(width, height);
}

bool CPictureEx::PrepareCanvas(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  resize(width, height);
  QImage canvas(width, height, QImage::Format_RGB32);
  if (canvas.isNull()) return false;
  // The background colour is the button face, but the canvas is first filled
  // with the menu colour (the brush value 5 is colour index 4).
  canvas.fill(platform::ui::toQColor(platform::ui::GetSysColor(platform::ui::COLOR_MENU)));
  std::lock_guard lock(m_animation->mutex);
  m_animation->background = platform::ui::GetSysColor(platform::ui::COLOR_BTNFACE);
  m_animation->canvas = std::move(canvas);
  m_animation->canvasReady = true;
  return true;
}

// ---- the GIF walk; every read is checked against the end of the data ----

GifBlockKind CPictureEx::GetNextBlock() const {
  if (!m_pRawData || m_nCurrOffset >= m_nDataSize) return BLOCK_UNKNOWN;
  const uint8_t* p = m_pRawData + m_nCurrOffset;
  switch (p[0]) {
    case 0x21:
      if (m_nCurrOffset + 1u >= m_nDataSize) return BLOCK_UNKNOWN;
      switch (p[1]) {
        case 0xFF: return BLOCK_APPEXT;
        case 0xFE: return BLOCK_COMMEXT;
        case 0xF9: return BLOCK_CONTROLEXT;
        case 0x01: return BLOCK_PLAINTEXT;
        default: return BLOCK_UNKNOWN;
      }
    case 0x2C: return BLOCK_IMAGE;
    case 0x3B: return BLOCK_TRAILER;
    default: return BLOCK_UNKNOWN;
  }
}

// The length of a sub-block chain that starts at offset, its zero terminator
// included; -1 when the chain runs past the end of the data.
int64_t CPictureEx::GetSubBlocksLen(uint64_t offset) const {
  int64_t length = 0;
  uint64_t at = offset;
  for (;;) {
    if (at >= m_nDataSize) return -1;
    const uint8_t blockSize = m_pRawData[at];
    length += blockSize + 1;
    at += blockSize + 1u;
    if (blockSize == 0) return length;
  }
}

// The length of the block at the read offset; 0 or less when it has none or
// it cannot be measured within the data.
int64_t CPictureEx::GetNextBlockLen() const {
  const uint64_t at = m_nCurrOffset;
  auto withSubBlocks = [&](uint64_t fixed) -> int64_t {
    const int64_t sub = GetSubBlocksLen(at + fixed);
    return sub < 0 ? -1 : static_cast<int64_t>(fixed) + sub;
  };
  switch (GetNextBlock()) {
    case BLOCK_APPEXT: return withSubBlocks(14);
    case BLOCK_COMMEXT: return withSubBlocks(2);
    case BLOCK_CONTROLEXT: return 8;
    case BLOCK_PLAINTEXT: return withSubBlocks(15);
    case BLOCK_IMAGE: {
      if (at + 10 > m_nDataSize) return -1;
      const uint8_t packed = m_pRawData[at + 9];
      const uint64_t localTable = (packed & 0x80) ? 3u * (1u << ((packed & 7) + 1)) : 0;
      return withSubBlocks(11 + localTable);
    }
    case BLOCK_TRAILER: return 1;
    case BLOCK_UNKNOWN: break;
  }
  return 0;
}

bool CPictureEx::SkipNextBlock() {
  if (!m_pRawData) return false;
  const int64_t length = GetNextBlockLen();
  if (length <= 0) return false;
  if (m_nCurrOffset + static_cast<uint64_t>(length) > m_nDataSize) return false;
  m_nCurrOffset += static_cast<uint32_t>(length);
  return true;
}

bool CPictureEx::SkipNextGraphicBlock() {
  if (!m_pRawData) return false;
  GifBlockKind kind;
  while ((kind = GetNextBlock()) == BLOCK_APPEXT || kind == BLOCK_COMMEXT)
    if (!SkipNextBlock()) return false;
  if (kind == BLOCK_UNKNOWN || kind == BLOCK_TRAILER) return false;
  if (GetNextBlockLen() <= 0) return false;
  if (kind == BLOCK_CONTROLEXT) {
    if (!SkipNextBlock()) return false;
    while ((kind = GetNextBlock()) != BLOCK_IMAGE && kind != BLOCK_PLAINTEXT) {
      if (kind == BLOCK_UNKNOWN || kind == BLOCK_TRAILER) return false;
      if (!SkipNextBlock()) return false;
    }
  }
  return SkipNextBlock();
}

std::optional<std::vector<uint8_t>> CPictureEx::ExtractFrame(FrameInfo& info) {
  if (!m_pRawData) return std::nullopt;
  info.disposal = 0;
  GifBlockKind kind;
  while ((kind = GetNextBlock()) == BLOCK_APPEXT || kind == BLOCK_COMMEXT)
    if (!SkipNextBlock()) return std::nullopt;
  if (kind == BLOCK_UNKNOWN || kind == BLOCK_TRAILER) return std::nullopt;
  if (GetNextBlockLen() <= 0) return std::nullopt;

  const uint32_t start = m_nCurrOffset;
  if (kind == BLOCK_CONTROLEXT) {
    if (start + 8u > m_nDataSize) return std::nullopt;
    const uint8_t* gce = m_pRawData + start;
    info.delay = Word(gce + 4);
    info.disposal = (gce[3] >> 2) & 7;
    if (!SkipNextBlock()) return std::nullopt;
    while ((kind = GetNextBlock()) != BLOCK_IMAGE && kind != BLOCK_PLAINTEXT) {
      if (kind == BLOCK_UNKNOWN || kind == BLOCK_TRAILER) return std::nullopt;
      if (!SkipNextBlock()) return std::nullopt;
    }
  } else {
    info.delay = 0xFFFFFFFFu;
  }
  uint32_t descriptorAt = 0;
  if (kind == BLOCK_IMAGE) {
    if (m_nCurrOffset + 10u > m_nDataSize) return std::nullopt;
    descriptorAt = m_nCurrOffset;
    const uint8_t* descriptor = m_pRawData + m_nCurrOffset;
    info.left = Word(descriptor + 1);
    info.top = Word(descriptor + 3);
    info.width = Word(descriptor + 5);
    info.height = Word(descriptor + 7);
  }
  if (!SkipNextBlock()) return std::nullopt;

  const uint32_t span = m_nCurrOffset - start;
  const uint32_t head = 13 + m_nGlobalCTSize;
  std::vector<uint8_t> small;
  try {
    small.resize(static_cast<size_t>(head) + span + 1);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  std::memcpy(small.data(), m_pRawData, head);
  std::memcpy(small.data() + head, m_pRawData + start, span);
  small.back() = 0x3B;
  if (descriptorAt != 0) {
    // The small GIF's logical screen is the frame's own rectangle, with the
    // image at its origin: the decoder works on the frame's pixels only, and
    // a frame reaching past the big screen's edge is still decoded whole.
    auto putWord = [&](size_t at, int value) {
      small[at] = static_cast<uint8_t>(value & 0xFF);
      small[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    };
    putWord(6, info.width);
    putWord(8, info.height);
    const size_t image = head + (descriptorAt - start);
    putWord(image + 1, 0);
    putWord(image + 3, 0);
  }
  return small;
}

// ---- showing and the drawing thread ----

bool CPictureEx::ShowPicture() {
  std::shared_ptr<Animation> a = m_animation;
  {
    std::lock_guard lock(a->mutex);
    if (!a->canvasReady) return false;
  }
  if (m_bIsGIF && a->frames.size() > 1) {
    if (a->thread.joinable()) return false;  // already playing: one drawing thread at a time
    {
      std::lock_guard lock(a->doneMutex);
      a->done = false;
    }
    a->thread = std::thread(&CPictureEx::ThreadAnimation, a);
    return false;
  }
  if (!m_pPicture) return false;
  bool rendered;
  {
    std::lock_guard lock(a->mutex);
    rendered = RenderInto(a->canvas, *m_pPicture, QRect(0, 0, m_PictureSize_cx, m_PictureSize_cy));
  }
  if (!rendered) return false;
  update();
  return true;
}

namespace {

void Invalidate(const std::shared_ptr<CPictureEx::Animation>& animation) {
  platform::win::postToGuiThread([animation] {
    QWidget* window;
    {
      std::lock_guard lock(animation->mutex);
      window = animation->window;
    }
    // The window is destroyed only on this thread, after it has cleared the
    // pointer.
    if (window) window->update();
  });
}

// Disposes of a frame as its disposal method asks (under the canvas lock):
// 2 fills its rectangle with the background colour, 3 puts back what lay
// under it; 0 and 1 leave it in place.
void Dispose(CPictureEx::Animation& a, const GifFrame& frame) {
  if (frame.m_nDisposal == 2) {
    FillRect(a.canvas, FrameRect(frame), a.background);
  } else if (frame.m_nDisposal == 3 && a.savedBackground) {
    QPainter painter(&a.canvas);
    painter.drawImage(FrameRect(frame).topLeft(), *a.savedBackground);
    painter.end();
    a.savedBackground.reset();
  }
}

}  // namespace

void CPictureEx::ThreadAnimation(std::shared_ptr<Animation> animation) {
  Animation& a = *animation;
  a.playing = true;
  const size_t count = a.frames.size();
  if (a.currentFrame >= count) a.currentFrame = 0;
  {
    std::lock_guard lock(a.mutex);
    Dispose(a, a.frames[a.currentFrame]);
  }
  while (!a.exitFlag) {
    const GifFrame& frame = a.frames[a.currentFrame];
    bool rendered = false;
    {
      std::lock_guard lock(a.mutex);
      if (frame.m_nDisposal == 3) a.savedBackground = a.canvas.copy(FrameRect(frame));
      rendered = RenderInto(a.canvas, *frame.m_pPicture, FrameRect(frame));
    }
    ++a.framesDrawn;
    if (rendered) Invalidate(animation);
    if (a.exitFlag) break;

    a.WaitExitEvent(FrameWaitMs(frame.m_nDelay));
    if (a.pauseAfterDelayMs) platform::base::sleep(a.pauseAfterDelayMs);
    if (a.exitFlag) break;

    {
      std::lock_guard lock(a.mutex);
      Dispose(a, frame);
      unsigned next = a.currentFrame + 1;
      if (next >= count) {
        next = 0;
        FillRect(a.canvas, a.canvas.rect(), a.background);
      }
      a.currentFrame = next;
    }
  }
  a.playing = false;
  std::lock_guard lock(a.doneMutex);
  a.done = true;
  a.doneCv.notify_all();
}

void CPictureEx::StopAnimation() {
  std::shared_ptr<Animation> a = m_animation;
  a->playing = false;
  a->exitFlag = true;
  a->SetExitEvent();
  if (a->thread.joinable()) {
    bool ended;
    {
      std::unique_lock lock(a->doneMutex);
      ended = a->doneCv.wait_for(lock, std::chrono::milliseconds(5000), [&] { return a->done; });
    }
    if (ended) {
      a->thread.join();
    } else {
      // No longer waited for. The thread keeps its own share of the state
      // (which stays asked to end), and the control goes on with a copy.
      a->thread.detach();
      auto fresh = std::make_shared<Animation>();
      std::lock_guard lock(a->mutex);
      fresh->canvas = a->canvas.copy();
      fresh->canvasReady = a->canvasReady;
      fresh->background = a->background;
      fresh->window = a->window;
      fresh->frames = a->frames;
      fresh->currentFrame = a->currentFrame.load();
      fresh->pauseAfterDelayMs = a->pauseAfterDelayMs;
      a->window = nullptr;
      m_animation = fresh;
      return;
    }
  }
  a->ResetExitEvent();
  a->exitFlag = false;
}

void CPictureEx::ReleasePicture() {
  StopAnimation();
  m_pPicture.reset();
  auto fresh = std::make_shared<Animation>();
  fresh->pauseAfterDelayMs = m_build.pauseAfterDelayMs;
  {
    std::lock_guard lock(m_animation->mutex);
    fresh->window = m_animation->window;
    m_animation->window = nullptr;
  }
  m_animation = fresh;  // frames, canvas and saved background go with the old state
  m_pRawData = nullptr;
  m_bIsGIF = false;
  m_nGlobalCTSize = 0;
  m_nCurrOffset = 0;
  m_nDataSize = 0;
  m_PictureSize_cx = m_PictureSize_cy = 0;
}

void CPictureEx::SetBackground(COLORREF colour) {
  std::lock_guard lock(m_animation->mutex);
  if (!m_animation->canvasReady) return;
  m_animation->background = colour;
  FillRect(m_animation->canvas, m_animation->canvas.rect(), colour);
}

void CPictureEx::paintEvent(QPaintEvent*) {
  std::lock_guard lock(m_animation->mutex);
  if (!m_animation->canvasReady) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), m_animation->canvas,
                    QRect(0, 0, m_PictureSize_cx, m_PictureSize_cy));
}

}  // namespace platform::ui
