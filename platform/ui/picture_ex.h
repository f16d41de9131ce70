// CPictureEx: a static control that shows a picture file and plays an
// animated GIF on a drawing thread of its own until stopped.
//
// The control is built into insertui (wait hint), acadplug and partdesk
// (waiting dialogs); the builds differ only in the parameters of
// PictureExBuild, which each of them defines.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QImage>
#include <QSize>

#include "platform/ui/platformui_export.h"
#include "platform/ui/static_link.h"
#include "platform/ui/colours.h"
#include "platform/ui/picture_loader.h"

namespace platform::ui {

struct PictureExBuild {
  // The link behaviour of CStaticLink (link cursor; a click opens a non-empty
  // link). Without it the control is a plain static.
  bool linkBehaviour;
  // A further pause after each frame's delay, in ms.
  uint32_t pauseAfterDelayMs;
};

// The kind of the GIF block at the read offset.
enum GifBlockKind : int {
  BLOCK_UNKNOWN = 0,
  BLOCK_APPEXT = 1,
  BLOCK_COMMEXT = 2,
  BLOCK_CONTROLEXT = 3,
  BLOCK_PLAINTEXT = 4,
  BLOCK_IMAGE = 5,
  BLOCK_TRAILER = 6,
};

struct GifFrame {
  std::shared_ptr<const platform::ui::Picture> m_pPicture;  // the frame's own small GIF, decoded
  int m_nWidth = 0, m_nHeight = 0;
  int m_nLeft = 0, m_nTop = 0;
  uint32_t m_nDelay = 0;  // hundredths of a second; all ones without a control extension
  int m_nDisposal = 0;
};

class PLATFORMUI_API CPictureEx : public CStaticLink {
 public:
  explicit CPictureEx(const PictureExBuild& build, QWidget* parent = nullptr);
  ~CPictureEx() override;

  bool LoadFromFile(std::wstring_view path);
  // The data stays the caller's; nothing points into it after the call.
  // (The system passes a movable global memory handle; here the bytes.)
  bool LoadFromMemory(const void* data, uint32_t size);
  bool ShowPicture();
  void StopAnimation();
  void ReleasePicture();
  void SetBackground(platform::ui::COLORREF colour);

  // What the control holds, for its owner and for tests.
  QSize GetSize() const { return QSize(m_PictureSize_cx, m_PictureSize_cy); }
  bool IsGIF() const { return m_bIsGIF; }
  bool IsPlaying() const;
  size_t GetFrameCount() const;
  unsigned GetCurrentFrame() const;
  std::vector<GifFrame> GetFrames() const;
  platform::ui::COLORREF GetBkColor() const;
  // The canvas as it is now (a null image before a load).
  QImage GetCanvas() const;
  // Frames drawn since the load (each drawing of a frame counts).
  uint64_t GetFramesDrawn() const;

  // The wait after a frame with this delay, in ms: delay x 10 from 5 up, 100
  // below 5. A frame without a graphic control extension (delay all ones)
  // waits 100 ms as well instead of holding the animation until a stop.
  static uint32_t FrameWaitMs(uint32_t delay);

  // The most pixels an animated GIF may make the control decode and draw:
  // every frame is drawn on a canvas of the logical screen's size, and each
  // is decoded at its own size, so frames x screen area plus the frames' own
  // areas must stay within this (a tiny file can claim a 4000 x 4000 screen
  // and a hundred frames). A GIF beyond it is refused.
  static constexpr uint64_t kMaxAnimationPixels = uint64_t(1) << 26;

  // The state shared with the drawing thread.
  struct Animation;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct FrameInfo {
    uint32_t delay = 0;
    int disposal = 0;
    int width = 0, height = 0, left = 0, top = 0;
  };

  GifBlockKind GetNextBlock() const;
  int64_t GetNextBlockLen() const;
  int64_t GetSubBlocksLen(uint64_t offset) const;
  bool SkipNextBlock();
  bool SkipNextGraphicBlock();
  std::optional<std::vector<uint8_t>> ExtractFrame(FrameInfo& info);
  bool PrepareCanvas(int width, int height);
  static void ThreadAnimation(std::shared_ptr<Animation> animation);

  const PictureExBuild m_build;
  int m_PictureSize_cx = 0, m_PictureSize_cy = 0;
  uint32_t m_nDataSize = 0;
  uint32_t m_nCurrOffset = 0;
  uint32_t m_nGlobalCTSize = 0;
  bool m_bIsGIF = false;
  std::unique_ptr<platform::ui::Picture> m_pPicture;  // the still picture
  const uint8_t* m_pRawData = nullptr;                 // only while a load runs
  std::shared_ptr<Animation> m_animation;              // shared with the drawing thread
};

}  // namespace platform::ui
