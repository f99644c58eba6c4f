// The saved render settings: what each stored value means, and that a bad one is named, read as
// the default and kept, not thrown away.
#include "app/RenderSetting.h"
#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"

#include <gtest/gtest.h>

namespace dz {
namespace {

TEST(RenderSetting, StoredValuesAndBadOnes) {
    KeyValueStore store;
    // The store starts out empty, so the first read below shows the defaults: scale 1.0 and
    // anti-aliasing off.
    store.OpenTemporary();
    RenderChoice none = ReadRenderSettings(store);
    EXPECT_FLOAT_EQ(none.renderScale, 1.0f) << "full size when none is stored";
    EXPECT_EQ(none.antiAliasing, AntiAliasing::Off);

    ASSERT_TRUE(WriteRenderScaleSetting(store, 0.5f));
    ASSERT_TRUE(WriteAntiAliasingSetting(store, AntiAliasing::Fxaa));
    RenderChoice stored = ReadRenderSettings(store);
    EXPECT_FLOAT_EQ(stored.renderScale, 0.5f);
    EXPECT_EQ(stored.antiAliasing, AntiAliasing::Fxaa);
    // This overwrites the 0.5 stored above under the same key, this time as an integer instead of
    // a float.
    store.SetInt(kRenderScaleKey, 1); // a whole number is a number too
    EXPECT_FLOAT_EQ(ReadRenderSettings(store).renderScale, 1.0f);

    // Each case writes one bad value. The writer is a plain function pointer, so its lambda
    // captures nothing and gets the store as an argument. The last field is text that the log must
    // contain.
    struct Bad {
        const char* what;
        void (*write)(KeyValueStore&);
        const char* key;
        const char* logged;
    };
    // Text values are expected in quotes and numbers without them, so the log shows which kind was
    // stored. The scales 0.1 and 2.0 lie outside the accepted range on either side.
    const Bad bad[] = {
        {"a scale too small", [](KeyValueStore& s) { s.SetFloat(kRenderScaleKey, 0.1f); }, kRenderScaleKey,
         "0.1"},
        {"a scale too large", [](KeyValueStore& s) { s.SetFloat(kRenderScaleKey, 2.0f); }, kRenderScaleKey,
         "2.0"},
        {"a scale as text", [](KeyValueStore& s) { s.SetText(kRenderScaleKey, "half"); }, kRenderScaleKey,
         "'half'"},
        {"an unknown word", [](KeyValueStore& s) { s.SetText(kAntiAliasingKey, "msaa"); }, kAntiAliasingKey,
         "'msaa'"},
        {"a case slip", [](KeyValueStore& s) { s.SetText(kAntiAliasingKey, "FXAA"); }, kAntiAliasingKey,
         "'FXAA'"},
        {"a number for a word", [](KeyValueStore& s) { s.SetInt(kAntiAliasingKey, 1); }, kAntiAliasingKey,
         "1"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        // Without this, a bad scale from an earlier case would still be stored during the
        // anti-aliasing cases and spoil their scale check.
        store.DeleteAll();
        b.write(store);
        // A new capture for each case, so a message from the case before cannot satisfy the checks
        // below.
        LogCapture log;
        const RenderChoice c = ReadRenderSettings(store);
        EXPECT_FLOAT_EQ(c.renderScale, 1.0f);
        EXPECT_EQ(c.antiAliasing, AntiAliasing::Off);
        EXPECT_TRUE(log.Contains(b.key)) << "names the key";
        EXPECT_TRUE(log.Contains(b.logged)) << "and the value";
        EXPECT_TRUE(store.Has(b.key)) << "the stored value is kept";
    }
    EXPECT_EQ(ParseAntiAliasing("off"), AntiAliasing::Off);
    // The empty word gives no value at all, which is not the same as Off.
    EXPECT_FALSE(ParseAntiAliasing(""));
}

} // namespace
} // namespace dz
