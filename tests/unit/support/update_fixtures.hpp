/*
 * Produces update archives with libarchive and signatures with the minisign command, for tests
 * that need genuine formats. An archive is described as a list of items, which lets a test add
 * links, folders or unusual names and permissions. A key pair must be made under a name before
 * that name can sign or be read, and the keys go away with the object that made them. Signing
 * leaves the signature beside the signed file and returns its text. Names and paths reach the
 * shell unquoted, so they must be free of spaces and shell characters.
 */
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo::testing {

struct ArchiveItem {
    std::string name;
    // For a symbolic link this is the target; only a regular file stores it as data.
    std::string content;
    mode_t type = AE_IFREG;
    mode_t permissions = 0755;
};

// Writes a gzip-compressed tar as a release build would.
inline void write_update_archive(const std::filesystem::path& path, const std::vector<ArchiveItem>& items) {
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    // A failed ASSERT leaves only this function, which must return void for it; the calling test
    // goes on unless it checks for a fatal failure.
    ASSERT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
    for (const ArchiveItem& item : items) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.c_str());
        archive_entry_set_filetype(entry, item.type);
        archive_entry_set_perm(entry, item.permissions);
        if (item.type == AE_IFLNK) archive_entry_set_symlink(entry, item.content.c_str());
        // The size is part of the tar header, so it has to be set before the header is written.
        archive_entry_set_size(entry, item.type == AE_IFREG ? static_cast<la_int64_t>(item.content.size()) : 0);
        archive_write_header(writer, entry);
        if (item.type == AE_IFREG) archive_write_data(writer, item.content.data(), item.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

// Key pairs and signatures made by Debian's own minisign tool, so the format read is the real one.
class MinisignKeys {
public:
    void make(const std::string& name) {
        // With -W the key has no password, so neither this command nor a later signing stops to
        // ask for one.
        const std::string command =
            "minisign -G -W -p " + pub(name).string() + " -s " + key(name).string() + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << "minisign is needed (tools/apt-packages.txt)";
    }
    // The signature file's text for `file`; `legacy` signs the file itself rather than its hash.
    // The trusted comment reaches the tool as one argument, byte for byte.
    std::string sign(const std::filesystem::path& file, const std::string& name, bool legacy = false,
                     const std::string& trusted_comment = "release") const {
        const auto signature = file.string() + ".minisig";
        const std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " + key(name).string() +
                                    " -t " + shell_quoted(trusted_comment) + " -m " + file.string() + " -x " +
                                    signature + " >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return read_file(signature);
    }
    std::string public_text(const std::string& name) const { return read_file(pub(name)); }
    std::string configured(const std::string& name) const { return base64_encode(public_text(name)); }

    std::filesystem::path pub(const std::string& name) const { return folder_ / (name + ".pub"); }

    static std::string shell_quoted(const std::string& text) {
        std::string quoted = "'";
        // A single quote cannot stand inside single quotes, so each one closes the string, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'.
        for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

private:
    std::filesystem::path key(const std::string& name) const { return folder_ / (name + ".key"); }
    TempFolder folder_;
};

}  // namespace tarvelo::testing
