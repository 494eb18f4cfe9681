/*
 * Checks which content type each of the three sets gives for the same file name. Every row is
 * looked up in all three sets, so a type that belongs to one set and turns up in another fails the
 * test.
 */
#include "base/content_types.hpp"

#include <gtest/gtest.h>

namespace tarvelo {
namespace {

// One table serves three servers; a row known to one set must not leak into another.
TEST(ContentTypes, EachServerAnswersFromItsOwnSet) {
    struct Case {
        const char* name;
        const char* game;
        const char* data;
        const char* page;
    };
    // Endings match whatever their case, as "index.HTML" and "clip.MOV" show. A name that is
    // nothing but an ending, or that ends in a slash, gets the general binary type. The charset
    // belongs to the set too: JSON carries one for game files but not for the others.
    const Case cases[] = {
        {"app.js", "text/javascript; charset=utf-8", "application/octet-stream", "text/javascript"},
        {"index.HTML", "text/html; charset=utf-8", "application/octet-stream", "text/html"},
        {"list.json", "application/json; charset=utf-8", "application/json", "application/json"},
        {"notes.txt", "application/octet-stream", "text/plain; charset=utf-8", "application/octet-stream"},
        {"clip.MOV", "application/octet-stream", "video/quicktime", "application/octet-stream"},
        {"song.flac", "application/octet-stream", "audio/flac", "application/octet-stream"},
        {"clip.mp4", "video/mp4", "video/mp4", "application/octet-stream"},
        {"logo.svg", "image/svg+xml", "image/svg+xml", "image/svg+xml"},
        {"font.ttf", "font/ttf", "application/octet-stream", "application/octet-stream"},
        {".mp4", "application/octet-stream", "application/octet-stream", "application/octet-stream"},
        {"clip.mp4/", "application/octet-stream", "application/octet-stream", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(content_type_in(ContentSet::game_files, c.name), c.game) << c.name;
        EXPECT_EQ(content_type_in(ContentSet::data_files, c.name), c.data) << c.name;
        EXPECT_EQ(content_type_in(ContentSet::app_pages, c.name), c.page) << c.name;
    }
}

}  // namespace
}  // namespace tarvelo
