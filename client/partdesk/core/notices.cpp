/*
 * Maps the client's string ids to their texts and shows notices through a replaceable notebox
 * function kept under g_mutex. ShowClientNotice copies the function under the lock and calls it
 * outside, so a notebox that shows a dialog does not hold the lock. With no function set, the text
 * goes to the trace and 0 is returned.
 */
#include "client/partdesk/core/notices.h"

#include <mutex>

#include "platform/base/trace.h"

namespace {
std::mutex g_mutex;
NoteboxFunction& notebox() {
  static NoteboxFunction f;
  return f;
}
}  // namespace

std::wstring LoadClientString(int id) {
  switch (id) {
    case IDS_OPEN_REFUSED: return L"获取阅读器版本信息失败，无法处理应用打开请求";
    case IDS_LIST_REQUEST_FAILED: return L"获取零件库列表信息失败";
    case IDS_LIST_PARSE_FAILED: return L"解析零件库列表信息失败";
    case IDS_SERVER_EMPTY: return L"服务器IP或端口不能为空，请重新输入";
    case IDS_SERVER_UNREACHABLE: return L"配置无效,连接服务器失败，请重新配置";
    case IDS_CONFIRM_EXIT: return L"您确定要退出partdesk客户端吗？";
    case IDS_OUT_OF_MEMORY: return L"内存不足，动态分配实例对象失败。主程序即将退出";
    case IDS_VIEWER_DOWNLOAD_FAILED: return L"关联程序——产品目录阅读器下载失败";
    case IDS_LOADING: return L"正在加载程序，请稍候...";
    // An unknown id gives an empty text, which is still shown or traced.
    default: return L"";
  }
}

void SetNotebox(NoteboxFunction show) {
  std::lock_guard<std::mutex> lock(g_mutex);
  notebox() = std::move(show);
}

int ShowClientNotice(int type, int stringId) {
  NoteboxFunction show;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    show = notebox();
  }
  const std::wstring text = LoadClientString(stringId);
  if (!show) {
    platform::base::trace(L"notice: " + text);
    return 0;
  }
  return show(type, text);
}
