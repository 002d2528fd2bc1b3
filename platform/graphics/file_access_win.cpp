// Windows file access, the twin of file_access_posix.cpp. Paths are UTF-8 inside the program
// and become UTF-16 here, at the Windows calls, so every file name works whatever the ANSI code
// page; they are made absolute and given the \\?\ prefix, so paths past 260 characters work on
// every Windows version without the long-path setting.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>
#include <optional>
#include <vector>

#include "error.h"
#include "byte_buffer_writer.h"
#include "file_access.h"

namespace kovo {

// Whole pages from the system rather than the heap: a large photo does not fragment the
// 32-bit address space, and its pages go back to the system when the picture is freed.
std::shared_ptr<ByteBuffer> ByteBufferWriter::allocate(std::size_t size) {
  std::shared_ptr<ByteBuffer> buf(new ByteBuffer());
  if (size == 0) return buf;
  void* p = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!p) return nullptr;
  buf->data_ = static_cast<std::byte*>(p);
  buf->size_ = size;
  buf->reserved_ = size;
  return buf;
}

ByteBuffer::~ByteBuffer() {
  if (reserved_) ::VirtualFree(data_, 0, MEM_RELEASE);
}

namespace {

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
  bool close() {
    const bool closed = !ok() || ::CloseHandle(h) != 0;
    h = INVALID_HANDLE_VALUE;
    return closed;
  }
};

// UTF-8 to UTF-16; nothing for bytes that are no UTF-8 or a name with a NUL in it.
std::optional<std::wstring> widen(const std::string& s) {
  if (s.empty() || s.find('\0') != std::string::npos) return std::nullopt;
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

bool startsWith(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

// The names Windows keeps for devices in every folder (NUL, CON, COM1, "nul.bmp", "lpt1 .txt"...):
// without the \\?\ prefix they open the device, and a save there would seem to succeed while
// writing nothing. The base name is what comes before the first dot, trailing spaces dropped.
bool isDeviceName(std::wstring name) {
  const auto dot = name.find(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  while (!name.empty() && name.back() == L' ') name.pop_back();
  // Windows also takes a device name followed by a colon ("COM1:").
  if (!name.empty() && name.back() == L':') name.pop_back();
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
  static constexpr const wchar_t* kNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* n : kNames)
    if (name == n) return true;
  if (name.size() == 4 && (startsWith(name, L"COM") || startsWith(name, L"LPT"))) {
    const wchar_t d = name[3];
    // COM1-COM9 and LPT1-LPT9, and the superscript digits Windows counts as well.
    return (d >= L'1' && d <= L'9') || d == L'\u00B9' || d == L'\u00B2' || d == L'\u00B3';
  }
  return false;
}

// The file's name on the system: absolute, in the \\?\ form that takes long paths and no
// device name. Nothing for a device (\\.\ paths, NUL, COM1...) or a name that cannot be one.
std::optional<std::wstring> systemPath(const std::string& utf8) {
  const auto wide = widen(utf8);
  if (!wide) return std::nullopt;
  const std::wstring& w = *wide;
  if (startsWith(w, L"\\\\.\\") || startsWith(w, L"//./") || startsWith(w, L"\\??\\")) return std::nullopt;
  // The last component decides whether Windows would open a device. A \\?\ path could make a
  // file of that name, which no other program could then open: refused as well.
  const auto slash = w.find_last_of(L"\\/:");
  if (isDeviceName(slash == std::wstring::npos ? w : w.substr(slash + 1))) return std::nullopt;
  if (startsWith(w, L"\\\\?\\")) return w;  // already a system path: Windows takes it as it is
  DWORD n = ::GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::nullopt;
  std::wstring full(n, L'\0');
  n = ::GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return std::nullopt;
  full.resize(n);
  if (startsWith(full, L"\\\\.\\") || startsWith(full, L"\\\\?\\")) return std::nullopt;  // a device after all
  if (startsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

namespace {

// Reads up to `size` bytes at the file's current position into `dst`: the bytes read, short
// where the file ended; nothing on a failure.
std::optional<std::size_t> readSome(HANDLE h, std::byte* dst, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, std::size_t{16} << 20));
    DWORD got = 0;
    if (!::ReadFile(h, dst + done, want, &got, nullptr)) return std::nullopt;
    if (got == 0) break;  // the file shrank while we read it: keep what it held
    done += got;
  }
  return done;
}

}  // namespace

std::shared_ptr<const ByteBuffer> readRegularFile(const std::string& path) { return readRegularFile(path, nullptr); }

std::shared_ptr<const ByteBuffer> readRegularFile(const std::string& path, const FileHeadCheck& check) {
  auto fail = [&]() -> std::shared_ptr<const ByteBuffer> { throw Exception(formatMessage(kCannotOpenFile, path)); };
  const auto name = systemPath(path);
  if (!name) return fail();
  // While we read, nobody may write: the bytes are the file as it was when the load began. An
  // editor that has the photo open for writing already still lets us read it, as it stands.
  // Renames and deletes go on as they like, and the file is closed when the read is done, so
  // it is never left locked.
  const DWORD access = GENERIC_READ;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
  Handle f(::CreateFileW(name->c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!f.ok() && ::GetLastError() == ERROR_SHARING_VIOLATION)
    f.h = ::CreateFileW(name->c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, flags, nullptr);
  if (!f.ok()) return fail();
  // Only a file on a disk: a pipe, a console or a port would block the read or never end.
  if (::GetFileType(f.h) != FILE_TYPE_DISK) return fail();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(f.h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return fail();
  const std::uint64_t fileSize = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;

  // A small file is read whole and then checked; of a larger one only the head is read first,
  // and then no more than the check asks for.
  std::vector<std::byte> head;
  std::uint64_t want = fileSize;
  if (check && fileSize > kFileHeadBytes) {
    head.resize(kFileHeadBytes);
    const auto got = readSome(f.h, head.data(), head.size());
    if (!got) return fail();
    head.resize(*got);
    want = std::min(check(head, *got < kFileHeadBytes ? *got : fileSize), fileSize);
  }
  if (want > SIZE_MAX / 2) return fail();  // more than the address space could hold
  const auto size = static_cast<std::size_t>(want);
  auto buf = ByteBufferWriter::allocate(size);
  if (!buf) return fail();
  std::byte* dst = ByteBufferWriter::data(*buf);
  const std::size_t fromHead = std::min(head.size(), size);
  if (fromHead) std::memcpy(dst, head.data(), fromHead);
  head = {};
  // The head was read from the start, so the file's position is where the rest begins.
  const auto done = readSome(f.h, dst + fromHead, size - fromHead);
  if (!done) return fail();
  ByteBufferWriter::shorten(*buf, fromHead + *done);
  if (check && fileSize <= kFileHeadBytes)
    ByteBufferWriter::shorten(*buf, static_cast<std::size_t>(std::min<std::uint64_t>(check(buf->bytes(), buf->size()), buf->size())));
  return buf;
}

namespace {

// The name of a new temporary file beside `target`, in the same folder so that it can be
// moved over the target in one step; short, whatever the length of the target's name.
std::wstring temporaryBeside(const std::wstring& target) {
  static std::atomic<unsigned> counter{0};
  const auto slash = target.find_last_of(L'\\');
  return target.substr(0, slash + 1) + L"~kovo" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter.fetch_add(1)) + L".tmp";
}

// The file a link or junction leads to, so that saving over a link replaces what it points at
// rather than the link; the path itself for a file that is not there yet.
std::optional<std::wstring> finalPath(const std::wstring& path) {
  Handle h(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) return path;
  DWORD n = ::GetFinalPathNameByHandleW(h.h, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0) return path;
  std::wstring out(n, L'\0');
  n = ::GetFinalPathNameByHandleW(h.h, out.data(), n, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= out.size()) return path;
  out.resize(n);
  return out;
}

// The number of names the existing file has (hard links), 0 when it cannot be told.
DWORD linkCount(const std::wstring& path) {
  Handle h(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!h.ok() || !::GetFileInformationByHandle(h.h, &info)) return 0;
  return info.nNumberOfLinks;
}

bool writeAll(HANDLE h, std::span<const std::byte> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, std::size_t{16} << 20));
    DWORD put = 0;
    if (!::WriteFile(h, bytes.data() + done, want, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

// Over the old bytes, flushed, and only then cut to the new size: a failure part way leaves a
// file at least as long as before, never a short one.
void writeInPlace(const std::wstring& target, std::span<const std::byte> bytes, const std::string& message) {
  Handle f(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
  if (!f.ok() || ::GetFileType(f.h) != FILE_TYPE_DISK) throw Exception(message);
  bool ok = writeAll(f.h, bytes) && ::FlushFileBuffers(f.h) && ::SetEndOfFile(f.h);
  if (!f.close()) ok = false;
  if (!ok) throw Exception(message);
}

}  // namespace

void writeFileReplacing(const std::string& path, std::span<const std::byte> bytes) {
  const std::string message = formatMessage(kCannotCreateFile, path);
  const auto name = systemPath(path);
  if (!name) throw Exception(message);
  const auto target = finalPath(*name);
  if (!target) throw Exception(message);

  const DWORD attributes = ::GetFileAttributesW(target->c_str());
  const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
  // A folder is no file to replace, and a read-only file is not replaced behind its owner's back.
  if (existed && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) throw Exception(message);
  if (!existed && ::GetLastError() != ERROR_FILE_NOT_FOUND) throw Exception(message);

  // A file with several names is written in place, so that every name shows the new card; so is
  // one in a folder where no new file can be made.
  const std::wstring tmp = temporaryBeside(*target);
  Handle f;
  if (!existed || linkCount(*target) <= 1)
    f.h = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!f.ok()) {
    if (!existed) throw Exception(message);
    writeInPlace(*target, bytes, message);
    return;
  }
  bool ok = writeAll(f.h, bytes) && ::FlushFileBuffers(f.h);
  if (!f.close()) ok = false;
  if (ok) {
    // ReplaceFileW keeps the replaced file's attributes, security and creation time; where it
    // cannot (another volume's rules, a file system without it), a plain replacing move.
    ok = (existed && ::ReplaceFileW(target->c_str(), tmp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                    nullptr)) ||
         ::MoveFileExW(tmp.c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  if (!ok) {
    ::DeleteFileW(tmp.c_str());
    throw Exception(message);
  }
}

}  // namespace kovo
