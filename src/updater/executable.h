// Checks of the application's main executable before it may be installed.
//
// Mach-O universal files: every slice must be an executable whose own header
// names the slice's processor, and both x86-64 and arm64 must be present.
// ELF (the Linux build): one executable for the processor this program runs on.
// Both report the same three messages: a missing architecture (or not the
// expected container), an unreadable file, and a slice or file that is not a
// matching executable.
#pragma once

#include <string>

#include "core/error.h"

namespace corvane::updater {

inline constexpr char kMsgNoUniversal[] = "更新包缺少通用架构";
inline constexpr char kMsgUnreadableArch[] = "无法读取更新包架构，安装包可能损坏，请重新下载";
inline constexpr char kMsgBadExecutable[] = "更新包可执行文件格式无效";

Result<void> verifyUniversalExecutable(const std::string& path);
Result<void> verifyElfExecutable(const std::string& path);

// The check used for this platform's bundles.
Result<void> verifyAppExecutable(const std::string& path);

}  // namespace corvane::updater
