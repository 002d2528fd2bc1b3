// Windows file access, the twin of file_access_posix.cpp. Paths are UTF-8 inside the program
// and become UTF-16 here, at the Windows calls, so every file name works whatever the ANSI code
// page; they are made absolute and given the \\?\ prefix, so paths past 260 characters work on
// every Windows version without the long-path setting.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "error.h"
#include "byte_buffer_writer.h"
#include "file_access.h"
#include "utf16.h"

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
  return win::utf16FromUtf8(s);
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
    // COM0-COM9 and LPT0-LPT9, and the superscript digits Windows counts as well.
    return (d >= L'0' && d <= L'9') || d == L'\u00B9' || d == L'\u00B2' || d == L'\u00B3';
  }
  return false;
}

// An ordinary path made absolute (against the current folder, "." and ".." resolved) and given
// the \\?\ prefix that lifts the length limit; nothing for one that turns out a device path.
std::optional<std::wstring> fullSystemPath(const std::wstring& path) {
  DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::nullopt;
  std::wstring full(n, L'\0');
  n = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return std::nullopt;
  full.resize(n);
  if (startsWith(full, L"\\\\.\\") || startsWith(full, L"\\\\?\\")) return std::nullopt;  // a device after all
  if (startsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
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
  return fullSystemPath(w);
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

  const std::uint64_t addressable = SIZE_MAX / 2;  // more than the address space could hold fails
  auto buf = readCheckedFile(fileSize, addressable, check, [h = f.h](std::byte* dst, std::size_t begin, std::size_t end) {
    return readSome(h, dst + begin, end - begin);
  });
  return buf ? buf : fail();
}

namespace {

// Temporary files are "~kovo<process id>-<n>.tmp" beside the target, in the same folder so that
// one can be moved over the target in one step; short, whatever the length of the target's name.
constexpr wchar_t kTemporaryPrefix[] = L"~kovo";

// The folder part of a system path, with its trailing backslash.
std::wstring folderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\') + 1); }

// The temporary names this process has in use, so that a cleaning save passes them by.
struct TemporariesInUse {
  std::mutex lock;
  std::set<std::wstring> names;
};

TemporariesInUse& temporariesInUse() {
  static TemporariesInUse t;
  return t;
}

// A name not taken yet, held until the object goes; nothing when the folder has no free one.
class TemporaryName {
 public:
  explicit TemporaryName(const std::wstring& target) : folder_(folderOf(target)) {}
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  ~TemporaryName() { release(); }
  // The next name to try.
  const std::wstring& next() {
    static std::atomic<unsigned> counter{0};
    release();
    name_ = folder_ + kTemporaryPrefix + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(counter.fetch_add(1)) + L".tmp";
    std::lock_guard guard(temporariesInUse().lock);
    temporariesInUse().names.insert(name_);
    return name_;
  }
  const std::wstring& name() const { return name_; }

 private:
  void release() {
    if (name_.empty()) return;
    std::lock_guard guard(temporariesInUse().lock);
    temporariesInUse().names.erase(name_);
    name_.clear();
  }
  std::wstring folder_;
  std::wstring name_;
};

// Whether the process of this id has ended (or never was); a running one, or one we may not
// ask about, counts as alive.
bool processEnded(DWORD pid) {
  HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!h) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no process of that id
  DWORD code = 0;
  const bool ended = ::GetExitCodeProcess(h, &code) && code != STILL_ACTIVE;
  ::CloseHandle(h);
  return ended;
}

// A save killed before it could delete its temporary leaves it behind (the system deletes it
// for us in all but the moment between its completion and the move). The next save in that
// folder removes such files whose maker has ended, and those of this process that no save of
// it is using (a process id comes round again).
void removeStaleTemporaries(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE find = ::FindFirstFileExW((folder + kTemporaryPrefix + L"*.tmp").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  const std::size_t prefix = std::wcslen(kTemporaryPrefix);
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    const std::wstring name = found.cFileName;
    // "~kovo" digits "-" digits ".tmp", nothing else.
    std::size_t i = prefix, pidEnd = 0;
    while (i < name.size() && std::iswdigit(name[i])) ++i;
    pidEnd = i;
    if (pidEnd == prefix || pidEnd - prefix > 10 || i >= name.size() || name[i] != L'-') continue;
    ++i;
    const std::size_t serialStart = i;
    while (i < name.size() && std::iswdigit(name[i])) ++i;
    if (i == serialStart || name.compare(i, std::wstring::npos, L".tmp") != 0) continue;
    const unsigned long long pid = std::wcstoull(name.substr(prefix, pidEnd - prefix).c_str(), nullptr, 10);
    if (pid > 0xFFFFFFFFull) continue;
    const std::wstring path = folder + name;
    if (pid == ::GetCurrentProcessId()) {
      std::lock_guard guard(temporariesInUse().lock);
      if (temporariesInUse().names.count(path)) continue;
    } else if (!processEnded(static_cast<DWORD>(pid))) {
      continue;
    }
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // a hidden or read-only leftover too
    ::DeleteFileW(path.c_str());
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
}

// The number of names the existing file has (hard links), 0 when it cannot be told.
DWORD linkCount(const std::wstring& path) {
  Handle h(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!h.ok() || !::GetFileInformationByHandle(h.h, &info)) return 0;
  return info.nNumberOfLinks;
}

// Writes `bytes` from the file's current position on.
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

bool seek(HANDLE h, std::uint64_t at) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(at);
  return ::SetFilePointerEx(h, to, nullptr, FILE_BEGIN) != 0;
}

// Makes room on the disk for the file's new length before a byte of it changes: the file's
// allocation is set to the new length (FileAllocationInfo), which takes the clusters at once and
// leaves the file's size and bytes as they are. Where the file system cannot do that, the part
// past the old end is written first, which changes nothing the file held, and is cut off again
// when it does not fit. False, with the file as it was, when the disk has no room.
bool reserveInPlace(HANDLE h, std::span<const std::byte> bytes) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(h, &size)) return false;
  const auto oldSize = static_cast<std::uint64_t>(size.QuadPart);
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(std::max<std::uint64_t>(bytes.size(), oldSize));
  if (::SetFileInformationByHandle(h, FileAllocationInfo, &allocation, sizeof allocation)) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return false;
  if (bytes.size() <= oldSize) return true;
  if (seek(h, oldSize) && writeAll(h, bytes.subspan(static_cast<std::size_t>(oldSize))) && ::FlushFileBuffers(h))
    return true;
  if (seek(h, oldSize)) ::SetEndOfFile(h);
  return false;
}

// Over the old bytes: room for the new length first, then the new bytes in one write, flushed,
// and only then cut to the new size. A disk without room fails the save with the old bytes
// intact; a failure part way leaves a file at least as long as before, never a short one.
void writeInPlace(const std::wstring& target, std::span<const std::byte> bytes, const std::string& message) {
  Handle f(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
  if (!f.ok() || ::GetFileType(f.h) != FILE_TYPE_DISK) throw Exception(message);
  bool ok = reserveInPlace(f.h, bytes) && seek(f.h, 0) && writeAll(f.h, bytes) && ::FlushFileBuffers(f.h) &&
            ::SetEndOfFile(f.h);
  if (!f.close()) ok = false;
  if (!ok) throw Exception(message);
}

// The final component of a system path ends in a dot or a space: Windows drops these from every
// name it is given, so only a \\?\ path can make such a file, and Explorer cannot remove it.
bool endsInDotOrSpace(const std::wstring& path) { return !path.empty() && (path.back() == L'.' || path.back() == L' '); }

// Of a symbolic link: the name it holds, made absolute against the link's folder; nothing for
// any other file or a link that cannot be read.
std::optional<std::wstring> linkTarget(const std::wstring& link) {
  Handle h(::CreateFileW(link.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.ok()) return std::nullopt;
  // The symbolic link reparse data buffer (MS-FSCC 2.1.2.4): tag, lengths, then the names.
  alignas(8) unsigned char data[16 * 1024 + 16];
  DWORD got = 0;
  if (!::DeviceIoControl(h.h, FSCTL_GET_REPARSE_POINT, nullptr, 0, data, sizeof data, &got, nullptr) || got < 20)
    return std::nullopt;
  auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(data[at] | (data[at + 1] << 8)); };
  auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | (u16(at + 2) << 16)); };
  constexpr std::uint32_t kSymlinkTag = 0xA000000C, kRelative = 1;
  if (u32(0) != kSymlinkTag) return std::nullopt;
  const std::size_t nameAt = 20 + u16(8), nameBytes = u16(10);
  if (nameBytes == 0 || nameBytes % 2 || nameAt + nameBytes > got) return std::nullopt;
  std::wstring name(nameBytes / 2, L'\0');
  std::memcpy(name.data(), data + nameAt, nameBytes);
  if (u32(16) & kRelative) {
    // \\?\ paths take "." and ".." literally: the folder in its ordinary form, joined and
    // resolved, then given the prefix again.
    std::wstring folder = folderOf(link);
    if (startsWith(folder, L"\\\\?\\UNC\\")) folder = L"\\\\" + folder.substr(8);
    else if (startsWith(folder, L"\\\\?\\")) folder = folder.substr(4);
    std::wstring joined = folder + name;
    for (auto& c : joined)
      if (c == L'/') c = L'\\';
    return fullSystemPath(joined);
  }
  if (startsWith(name, L"\\??\\")) return L"\\\\?\\" + name.substr(4);
  return std::nullopt;
}

// The file a save writes: the path itself, or what a link or junction leads to, so that saving
// over a link replaces what it points at rather than the link. A link whose file is missing
// leads to the file it names, which the save then makes, as on Linux; nothing for a loop of
// links, a link that cannot be read, or a reparse point that is no link.
std::optional<std::wstring> saveTarget(const std::wstring& path) {
  std::wstring at = path;
  for (int hops = 0; hops < 40; ++hops) {
    Handle h(::CreateFileW(at.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h.ok()) {
      DWORD n = ::GetFinalPathNameByHandleW(h.h, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (n == 0) return at;
      std::wstring out(n, L'\0');
      n = ::GetFinalPathNameByHandleW(h.h, out.data(), n, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (n == 0 || n >= out.size()) return at;
      out.resize(n);
      return out;
    }
    const DWORD attributes = ::GetFileAttributesW(at.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return at;
    const auto next = linkTarget(at);
    if (!next) return std::nullopt;
    at = *next;
  }
  return std::nullopt;
}

// Gives the new file the attributes and creation time of the file it replaces (none hidden for a
// new card), so that the card is still "the same file" to the user.
bool takeOverAttributes(HANDLE h, const std::wstring& target, bool existed) {
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  WIN32_FILE_ATTRIBUTE_DATA old{};
  if (existed && ::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &old)) {
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (old.dwFileAttributes & kKept) basic.FileAttributes = old.dwFileAttributes & kKept;
    basic.CreationTime.LowPart = old.ftCreationTime.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(old.ftCreationTime.dwHighDateTime);
  }
  return ::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Renames the open file over `target` in one step; false where the file system cannot.
bool renameOver(HANDLE h, const std::wstring& target) {
  // The call takes the system's own form of the name: \??\ in place of \\?\.
  if (!startsWith(target, L"\\\\?\\")) return false;
  const std::wstring name = L"\\??\\" + target.substr(4);
  const std::size_t nameBytes = name.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, name.data(), nameBytes);
  return ::SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

bool setDeleteOnClose(HANDLE h, bool on) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = on ? TRUE : FALSE;
  return ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

void writeFileReplacing(const std::string& path, std::span<const std::byte> bytes) {
  const std::string message = formatMessage(kCannotCreateFile, path);
  const auto name = systemPath(path);
  if (!name) throw Exception(message);
  const auto target = saveTarget(*name);
  if (!target || endsInDotOrSpace(*target) || endsInDotOrSpace(*name)) throw Exception(message);

  const DWORD attributes = ::GetFileAttributesW(target->c_str());
  const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
  // A folder is no file to replace, and a read-only file is not replaced behind its owner's back.
  if (existed && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) throw Exception(message);
  if (!existed && ::GetLastError() != ERROR_FILE_NOT_FOUND) throw Exception(message);

  removeStaleTemporaries(folderOf(*target));
  // A file with several names is written in place, so that every name shows the new card.
  if (existed && linkCount(*target) > 1) return writeInPlace(*target, bytes, message);

  // The new card goes into a hidden temporary file that the system deletes when we close it or
  // end, killed or not, until it is complete; a name another file has is passed by for the next.
  TemporaryName tmp(*target);
  Handle f;
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS); ++attempt) {
    f.h = ::CreateFileW(tmp.next().c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_HIDDEN, nullptr);
    error = f.ok() ? ERROR_SUCCESS : ::GetLastError();
    // Refused: either the folder takes no new file, or a file of that name is there that we may
    // not see (one being deleted, another user's). Only the first is a reason to write in place.
    if (error == ERROR_ACCESS_DENIED && (::GetFileAttributesW(tmp.name().c_str()) != INVALID_FILE_ATTRIBUTES ||
                                         ::GetLastError() != ERROR_FILE_NOT_FOUND))
      error = ERROR_FILE_EXISTS;
  }
  if (!f.ok()) {
    // A folder where no new file can be made: the file itself may still be ours to write.
    if (existed && error == ERROR_ACCESS_DENIED) return writeInPlace(*target, bytes, message);
    throw Exception(message);
  }
  const bool deletesItself = setDeleteOnClose(f.h, true);
  bool ok = writeAll(f.h, bytes) && ::FlushFileBuffers(f.h) && takeOverAttributes(f.h, *target, existed);
  // Complete: it keeps its name from here on, and is moved over the target at once, through the
  // handle still open, so that the name lives for two calls. One rename, not ReplaceFileW, which
  // moves the old file aside first and so leaves a moment with no card under the name (and,
  // under Wine, a file of its own behind when killed).
  ok = ok && (!deletesItself || setDeleteOnClose(f.h, false));
  const bool moved = ok && renameOver(f.h, *target);
  if (!f.close()) ok = false;
  if (ok && !moved)
    ok = ::MoveFileExW(tmp.name().c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    ::DeleteFileW(tmp.name().c_str());
    throw Exception(message);
  }
}

}  // namespace kovo
