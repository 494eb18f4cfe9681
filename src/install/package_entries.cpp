/*
 * Turns the bytes of a store-only ZIP archive into a list of named views and checks the names in
 * it. read_package_entries walks from one local header to the next, bounds-checking each entry
 * before viewing it, and ends by refusing two entries that land on one file. That test relies on
 * entry_path, which defines where a name leads. The checks for required and well-formed names work
 * on the finished list.
 */
#include "install/package_entries.hpp"

#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "base/unicode_text.hpp"

namespace tarvelo::install {

namespace {

// The fixed part of a local header; the entry's name starts right after it.
constexpr std::uint64_t kHeaderSize = 30;
constexpr char kSignature[] = "PK\x03\x04";

std::uint64_t little_endian(std::string_view file, std::uint64_t at, int width) {
    std::uint64_t value = 0;
    // Goes from the last byte to the first, so the bytes 34 12 (hex) become 0x1234. The cast keeps
    // bytes from 0x80 up from being sign-extended. The caller must have checked that the range
    // lies in the file.
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(file[at + i]);
    return value;
}

bool header_at(std::string_view file, std::uint64_t at) {
    // The length is tested first, so memcmp never reads past the end. Four bytes are compared,
    // which leaves out the literal's closing zero.
    return at + kHeaderSize <= file.size() && std::memcmp(file.data() + at, kSignature, 4) == 0;
}

bool is_safe_relative_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find_first_of("/\\", start);
        const std::string_view segment = name.substr(start, end == std::string_view::npos ? name.npos : end - start);
        // An empty segment also arises from a doubled or trailing separator, so "a//b" and the
        // folder-style name "a/" are both refused.
        if (segment.empty() || segment == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// The file an entry lands on, as one text. Most names are that text already and are used as they
// stand; the others are written out in `rewritten`. A name that leads to no ordinary path stands
// for itself: the name checks and the extraction refuse it.
std::string_view landing(const std::string& name, std::deque<std::string>& rewritten) {
    const auto path = entry_path(name);
    if (!path) return name;
    // Rebuilds the path with "/" between the kept components: "screen\index.html" and
    // "screen/./index.html" both become "screen/index.html".
    std::string joined;
    joined.reserve(name.size());
    for (std::string_view component : *path) {
        if (!joined.empty()) joined += '/';
        joined += component;
    }
    if (joined == name) return name;
    // The returned view points into the deque, whose elements stay in place as more are appended.
    // In a vector, growth would move the strings and could leave earlier map keys dangling.
    return rewritten.emplace_back(std::move(joined));
}

PackageCheck check_one_entry_per_file(const PackageEntries& entries) {
    std::deque<std::string> rewritten;
    std::unordered_map<std::string_view, std::size_t> first_of;
    first_of.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        // try_emplace leaves an existing key alone, so on a clash `first` still holds the index of
        // the earlier entry for the message.
        const auto [first, fresh] = first_of.try_emplace(landing(name, rewritten), i);
        if (fresh) continue;
        const std::string& earlier = entries[first->second].name;
        if (earlier == name) return unexpected("Пакет содержит две записи с именем «" + name + "»");
        return unexpected("Пакет содержит две записи одного файла: «" + earlier + "» и «" + name + "»");
    }
    return {};
}

}  // namespace

std::optional<std::vector<std::string_view>> entry_path(std::string_view name) {
    std::vector<std::string_view> components;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find_first_of("/\\", start);
        components.push_back(name.substr(start, end == std::string_view::npos ? name.npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const std::string_view first = components.front();
    const bool drive = first.size() >= 2 && first[1] == ':' &&
                       ((first[0] >= 'A' && first[0] <= 'Z') || (first[0] >= 'a' && first[0] <= 'z'));
    // Only a leading "." is refused; a later one is dropped below. "a/./b" gives a and b, while
    // "./a" and "C:x" give none.
    if (drive || first.empty() || first == ".") return std::nullopt;
    std::vector<std::string_view> kept;
    for (std::string_view component : components) {
        if (component.empty() || component == "..") return std::nullopt;
        if (component != ".") kept.push_back(component);
    }
    return kept;
}

Expected<PackageEntries, std::string> read_package_entries(std::string_view file) {
    // Also guarantees a whole header at 0, which lets the loop read its fields before testing its
    // condition.
    if (!header_at(file, 0)) return unexpected(std::string("Пакет пуст или имеет неизвестный формат"));
    PackageEntries entries;
    std::uint64_t at = 0;
    do {
        // The fields end at offset 28 + 2 = 30, within the part header_at has checked.
        const std::uint64_t method = little_endian(file, at + 8, 2);
        const std::uint64_t size = little_endian(file, at + 18, 4);
        const std::uint64_t name_length = little_endian(file, at + 26, 2);
        const std::uint64_t extra_length = little_endian(file, at + 28, 2);
        const std::uint64_t name_start = at + kHeaderSize;
        // Sums cannot wrap: they are 64-bit, while the lengths have 16 bits and the size 32.
        if (name_start + name_length > file.size()) {
            return unexpected(std::string("Пакет повреждён: имя записи выходит за границы архива"));
        }
        const std::string_view name = file.substr(name_start, name_length);
        // Data is handed out as a view of the file, so it has to be stored uncompressed. This
        // comes before the UTF-8 test, hence the lossy conversion of the name for the message.
        if (method != 0) {
            return unexpected("Запись «" + lossy_utf8(name) + "» сжата (method=" + std::to_string(method) +
                              "), Tarvelo принимает только store-пакеты");
        }
        if (!is_valid_utf8(name)) return unexpected(std::string("Имя файла в пакете не является UTF-8"));
        const std::uint64_t data_start = name_start + name_length + extra_length;
        const std::uint64_t data_end = data_start + size;
        // This bound covers the extra field too, which the name check above did not.
        if (data_end > file.size()) {
            return unexpected(std::string("Пакет повреждён: размер записи выходит за границы архива"));
        }
        entries.push_back({std::string(name), file.substr(data_start, size)});
        // With a 13-byte name, no extra field and 100 bytes of data, a header at 0 puts the data
        // at 43 and the next header at 143. The walk ends at the first position without a local
        // header signature.
        at = data_end;
    } while (header_at(file, at));
    if (auto unique = check_one_entry_per_file(entries); !unique) return unexpected(unique.error());
    return entries;
}

const PackageEntry* find_entry(const PackageEntries& entries, std::string_view name) {
    for (const auto& entry : entries) {
        // Compares stored names, not landing paths, so "screen\index.html" does not count as the
        // required "screen/index.html". The result points into `entries` and is invalidated when
        // the vector changes.
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

PackageCheck check_required_entries(const PackageEntries& entries) {
    for (std::string_view required : {kManifestEntry, kScreenEntry, kHeaderEntry}) {
        if (!find_entry(entries, required)) {
            return unexpected("Пакет не содержит обязательный файл " + std::string(required));
        }
    }
    return {};
}

PackageCheck check_entry_names(const PackageEntries& entries) {
    for (const auto& entry : entries) {
        if (!is_safe_relative_name(entry.name)) return unexpected("Недопустимый путь в пакете: " + entry.name);
    }
    return {};
}

}  // namespace tarvelo::install
