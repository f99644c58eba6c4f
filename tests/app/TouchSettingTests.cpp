// The saved touch-controls setting: what each stored value means, and that a bad one is named and
// read as auto without being thrown away.
#include "app/TouchSetting.h"
#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

// Takes one temporary store through an order that matters: read while empty, then each mode
// written and read back, then malformed values put straight under the key, past the typed writer.
TEST(TouchSetting, StoredValuesAndBadOnes) {
    KeyValueStore store;
    store.OpenTemporary();
    EXPECT_EQ(ReadTouchControlsSetting(store), TouchControlsMode::Auto) << "none stored";
    // Auto goes last: a write of it that did nothing would leave Off behind and fail the read.
    for (TouchControlsMode m : {TouchControlsMode::On, TouchControlsMode::Off, TouchControlsMode::Auto}) {
        ASSERT_TRUE(WriteTouchControlsSetting(store, m));
        EXPECT_EQ(ReadTouchControlsSetting(store), m) << TouchControlsModeName(m);
    }
    struct Bad {
        const char* what;
        void (*write)(KeyValueStore&);
        const char* logged;
    };
    const Bad bad[] = {
        {"an unknown word", [](KeyValueStore& s) { s.SetText(kTouchControlsKey, "sometimes"); },
         "'sometimes'"},
        {"a number", [](KeyValueStore& s) { s.SetInt(kTouchControlsKey, 1); }, "(not text)"},
        {"a case slip", [](KeyValueStore& s) { s.SetText(kTouchControlsKey, "On"); }, "'On'"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        b.write(store);
        // Made anew after the write, so only this case's read can supply the expected messages.
        LogCapture log;
        EXPECT_EQ(ReadTouchControlsSetting(store), TouchControlsMode::Auto);
        EXPECT_TRUE(log.Contains("TouchControls")) << "names the key";
        EXPECT_TRUE(log.Contains(b.logged)) << "and the value";
        EXPECT_TRUE(store.Has(kTouchControlsKey)) << "the stored value is kept";
    }
    EXPECT_EQ(ParseTouchControlsMode("off"), TouchControlsMode::Off);
    // Parsing alone yields no mode for an empty word; falling back to Auto is left to the read
    // from the store.
    EXPECT_FALSE(ParseTouchControlsMode(""));
}

} // namespace
} // namespace dz
