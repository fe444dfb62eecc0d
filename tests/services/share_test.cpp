// Screenshots and sharing: the capture's order of steps, reading the picture back, what reaches
// the host, the host's answer, and the desktop host's share page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/render/renderer.h"
#include "services/device_bridge.h"
#include "services/screen_shot_manager.h"
#include "services/share_manager.h"
#include "tests/support/temp_path.h"

namespace zelvint {
namespace {

namespace fs = std::filesystem;

// A host that records what it is asked and answers as told.
class ShareHost final : public DeviceBridge {
public:
    // Class lookup, activity, static fields and static calls all throw, so a share that leaves the
    // route of NewObject and Call raises a DeviceBridgeError.
    PlatformHandle FindClass(const std::string&) override { throw DeviceBridgeError("no classes"); }
    PlatformHandle CurrentActivity() override { throw DeviceBridgeError("no activity"); }
    int32_t GetStaticIntField(PlatformHandle, const std::string&) override { throw DeviceBridgeError("no fields"); }
    BridgeValue CallStatic(PlatformHandle, const std::string&, const std::vector<BridgeValue>&) override {
        throw DeviceBridgeError("no statics");
    }
    // Notes the class name, a slash and the argument count, so a constructor without arguments
    // ends in "/0". The handle is 42 every time, which lets a test recognise it in calls and
    // released.
    PlatformHandle NewObject(const std::string& className, const std::vector<BridgeValue>& args) override {
        constructed.push_back(className + "/" + std::to_string(args.size()));
        return 42;
    }
    // Flattens a call into one string that a test can compare whole: handle, method, then the
    // arguments, a Bool as a bare true or false and other kinds as their s text in quotes. Bool
    // true and String "hi" on handle 42 give "42 method true 'hi'".
    BridgeValue Call(PlatformHandle object, const std::string& method, const std::vector<BridgeValue>& args) override {
        std::string call = std::to_string(object) + " " + method;
        for (const auto& a : args)
            call += a.kind == BridgeValue::Kind::Bool ? (a.i ? " true" : " false") : " '" + a.s + "'";
        calls.push_back(call);
        return {};
    }
    void Release(PlatformHandle h) override { released.push_back(h); }
    // The swap empties the queue as it hands it over, so an answer is delivered once however many
    // frames follow.
    std::vector<HostMessage> TakeHostMessages() override {
        std::vector<HostMessage> out;
        out.swap(answers);
        return out;
    }
    std::vector<std::string> constructed, calls;
    std::vector<PlatformHandle> released;
    // A test fills this before a Frame. Each entry holds the target object's name, the method to
    // call on it and the answer text.
    std::vector<HostMessage> answers;
};

// Builds a small world around a recording host: a ShareManager, a ScreenShotManager, a headless
// renderer and a data directory of its own. The engine's current host, renderer and data path are
// global, so they are set and put back around each test.
class ShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::ResetWorld();
        dir_ = testsupport::TempPath("zelvint_share");
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Kept so that TearDown can put the process-wide data path back for later tests.
        previousData_ = engine::Application::persistentDataPath();
        engine::Application::SetPersistentDataPath(dir_.string());
        // The host has to be current before the components are added, because the host object is
        // already constructed by the time SetUp ends.
        DeviceBridge::SetCurrent(host_);
        // The size comes back in the capture test, which expects a picture of 90 by 160. The
        // fixture owns the renderer, and SetCurrent gets a plain pointer.
        renderer_ = engine::Renderer::CreateHeadless(90, 160);
        engine::Renderer::SetCurrent(renderer_.get());
        // The object's name is its address for answers: a host message reaches the component
        // through "ShareManager", so the name must match the one in the tests' messages.
        go_ = engine::GameObject::Create("ShareManager");
        share_ = go_->AddComponent<ShareManager>();
        shot_ = engine::GameObject::Create("ScreenShotManager")->AddComponent<ScreenShotManager>();
    }
    void TearDown() override {
        // The world goes first, while host and renderer are still current, so components that use
        // them on their way out still find them.
        engine::Engine::ResetWorld();
        // Cleared before renderer_ is destroyed with the fixture, so that the global pointer does
        // not outlive the renderer.
        engine::Renderer::SetCurrent(nullptr);
        DeviceBridge::SetCurrent(nullptr);
        engine::Application::SetPersistentDataPath(previousData_);
        engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
        fs::remove_all(dir_);
    }
    // Advances the world by a sixtieth of a second. Queued host answers arrive and destroyed
    // objects are cleaned up within such a frame, so tests call this before they look at results.
    static void Frame() { engine::Engine::Frame(1.0f / 60.0f); }

    std::shared_ptr<ShareHost> host_ = std::make_shared<ShareHost>();
    std::unique_ptr<engine::Renderer> renderer_;
    // These three point into the engine's world and own nothing. They are invalid after
    // ResetWorld, and go_ and share_ also after go_ is destroyed.
    engine::GameObject* go_ = nullptr;
    ShareManager* share_ = nullptr;
    ScreenShotManager* shot_ = nullptr;
    fs::path dir_;
    std::string previousData_;
};

// The answer is compared as a whole text and not read as a number: "00" and " 0" would both parse
// to zero, yet they count as failures, as does an empty answer.
TEST_F(ShareTest, OnlyTheAnswerZeroIsASuccess) {
    struct Case {
        const char* answer;
        bool success;
    };
    for (const Case& c : {Case{"0", true}, Case{"1", false}, Case{"", false}, Case{"ok", false}, Case{"00", false},
                          Case{" 0", false}}) {
        std::vector<bool> got;
        // A request's callback stays in place after an answer, and this one refers to the got of
        // the current pass. The next pass puts its own callback in before it runs a Frame.
        share_->ShareTwitter("hi", "/p.png", [&got](bool ok) { got.push_back(ok); });
        host_->answers.push_back({"ShareManager", "OnShareManagerResult", c.answer});
        Frame();
        // Comparing the whole vector also proves that the callback ran exactly once.
        EXPECT_EQ(got, std::vector<bool>{c.success}) << "'" << c.answer << "'";
    }
}

TEST_F(ShareTest, TheHostGetsTheServiceTheMessageAndThePicture) {
    // No share has been asked for yet, so the host object was made with the component and serves
    // every later post.
    EXPECT_EQ(host_->constructed, std::vector<std::string>{"com.tavlo.zelvint.HostActivity/0"});
    // The ScreenShotManager adds its own image path to the message. No picture has been captured
    // here, so the path is passed on whether or not the file exists.
    shot_->ShareTwitter("Stage 12!", [](bool) {});
    shot_->ShareFacebook("not passed on", [](bool) {});
    share_->ShareTwitter("", "", [](bool) {});
    const std::string image = (dir_ / "ScreenShot.png").string();
    // The leading Bool picks the service, true for Twitter and false for Facebook. The last text
    // is the picture's path. The second entry shows that ScreenShotManager drops the Facebook
    // message, the third that ShareManager hands empty texts through unchanged.
    EXPECT_EQ(host_->calls, (std::vector<std::string>{"42 postTwitterOrFacebook true 'Stage 12!' '' '" + image + "'",
                                                      "42 postTwitterOrFacebook false '' '' '" + image + "'",
                                                      "42 postTwitterOrFacebook true '' '' ''"}));
    engine::Destroy(go_);
    Frame();
    // The handle from NewObject is given back exactly once when the component goes. The check
    // follows a Frame, so nothing here demands the release at the moment of Destroy.
    EXPECT_EQ(host_->released, std::vector<PlatformHandle>{42});
}

// Answers carry no request number, so they cannot be matched to requests. The second share
// replaces the first callback, which is then never called, and both answers go to the second.
TEST_F(ShareTest, TheLatestRequestTakesEveryAnswer) {
    std::vector<std::string> got;
    share_->ShareTwitter("a", "/a.png",
                         [&got](bool ok) { got.push_back(std::string("first ") + (ok ? "yes" : "no")); });
    share_->ShareFacebook("b", "/b.png",
                          [&got](bool ok) { got.push_back(std::string("second ") + (ok ? "yes" : "no")); });
    host_->answers.push_back({"ShareManager", "OnShareManagerResult", "0"});
    host_->answers.push_back({"ShareManager", "OnShareManagerResult", "1"});
    // The method is right but the object name is not, so this answer must reach nobody; a third
    // entry in got would show that names are ignored.
    host_->answers.push_back({"SomeoneElse", "OnShareManagerResult", "0"});
    Frame();
    EXPECT_EQ(got, (std::vector<std::string>{"second yes", "second no"}));
}

TEST_F(ShareTest, ATextureIsWrittenAsPngBeforeItIsShared) {
    // Width and height differ so that a swap of the two would show after decoding.
    auto texture = std::make_shared<engine::Texture2D>(4, 3);
    share_->ShareFacebook("x", texture, [](bool) {});
    ASSERT_EQ(host_->calls.size(), 1u);
    EXPECT_EQ(share_->TexturePath(), (dir_ / "SNSTexture.png").string());
    // Reading the file back and decoding it proves that a complete picture was on disk, not merely
    // that a path was set.
    auto bytes = engine::ReadFileBytes(share_->TexturePath());
    ASSERT_TRUE(bytes);
    auto back = engine::Texture2D::Decode(bytes->data(), bytes->size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 4);
    EXPECT_EQ(back->height(), 3);
    // No picture, no post.
    engine::ScopedLogCapture log;
    share_->ShareTwitter("x", std::shared_ptr<engine::Texture2D>(), [](bool) {});
    // The count stays at the 1 of the earlier share: a null texture stops before the host is
    // called and leaves one error in the log.
    EXPECT_EQ(host_->calls.size(), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
}

TEST_F(ShareTest, ACaptureReplacesTheOldPictureBetweenTheCallersSteps) {
    // The temporary stream closes at the end of the statement, so the old file is complete on disk
    // before the capture starts.
    std::ofstream(shot_->ImagePath(), std::ios::binary) << "old picture";
    std::vector<std::string> steps;
    shot_->CaptureScreenShot(
        [&] { steps.push_back(std::string("before, file there: ") + (shot_->ExistsScreenShot() ? "yes" : "no")); },
        [&] { steps.push_back("after"); }, [&] { steps.push_back("done"); });
    // Checked before any Frame has run, so the removal happens inside the CaptureScreenShot call
    // itself. A capture that later fails therefore cannot leave the old picture to be shared as
    // the new one.
    EXPECT_FALSE(shot_->ExistsScreenShot()) << "the old picture goes first";
    // Six frames are enough for the capture to pass through its three callbacks; it does not
    // finish within the call.
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(steps, (std::vector<std::string>{"before, file there: no", "after", "done"}));
    auto texture = shot_->GetTexture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 90);
    EXPECT_EQ(texture->height(), 160);
    auto sprite = shot_->GetSprite();
    ASSERT_TRUE(sprite);
    // No file with the .part suffix may be left beside the finished picture.
    EXPECT_FALSE(fs::exists(shot_->ImagePath() + ".part"));
}

TEST_F(ShareTest, AnUnreadablePictureGivesTheDefault) {
    auto fallback = std::make_shared<engine::Texture2D>(2, 2);
    shot_->defaultScreenShotTexture = fallback;
    EXPECT_EQ(shot_->GetTexture(), fallback) << "no file";
    // Three ways to be unreadable: an empty file, plain text, and a correct PNG signature followed
    // by junk. The last gets past a check of the signature alone and fails only in decoding.
    for (const char* bytes : {"", "not a png", "\x89PNG\r\n\x1a\n broken"}) {
        std::ofstream(shot_->ImagePath(), std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(shot_->GetTexture(), fallback) << bytes;
    }
    // The placeholder a failed decode yields is no screenshot either.
    const auto& placeholder = engine::Texture2D::PlaceholderPNG();
    std::ofstream(shot_->ImagePath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(placeholder.data()), static_cast<std::streamsize>(placeholder.size()));
    // The result is compared by pointer, so it must be the very texture set as default, not an
    // equal copy.
    EXPECT_EQ(shot_->GetTexture(), fallback);
}

// ---- The desktop host -----------------------------------------------------------------------

TEST(DesktopShareTest, TheSharePageCarriesThePercentEncodedMessage) {
    struct Case {
        bool twitter;
        const char* message;
        bool opens;
        const char* page;
        const char* answer;
    };
    // In the first case a space becomes %20, the ampersand %26, and the three bytes after the last
    // space one escape each. In the second the slash is escaped while - _ . ~ stay. The Facebook
    // page has the game's page as its encoded u parameter.
    const Case cases[] = {
        {true, "Stage 12 & more? \xe3\x81\x8d", true,
         "https://twitter.com/intent/tweet?text=Stage%2012%20%26%20more%3F%20%E3%81%8D", "0"},
        {true, "a-b_c.d~e/f", false, "https://twitter.com/intent/tweet?text=a-b_c.d~e%2Ff", "1"},
        {false, "", true, "https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fwww.facebook.com%2Fzelvint.game",
         "0"},
    };
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    for (const Case& c : cases) {
        DesktopDeviceBridge host;
        std::vector<std::string> opened;
        // The opener's return value decides the answer: true becomes "0", which ShareManager
        // counts as success, and false becomes "1".
        host.SetUrlOpener([&](const std::string& url) {
            opened.push_back(url);
            return c.opens;
        });
        const PlatformHandle worker = host.NewObject(DesktopDeviceBridge::HostActivityClass, {});
        host.Call(worker, "postTwitterOrFacebook",
                  {BridgeValue::Bool(c.twitter), BridgeValue::String(c.message), BridgeValue::String(""),
                   BridgeValue::String("/data/ScreenShot.png")});
        EXPECT_EQ(opened, std::vector<std::string>{c.page});
        EXPECT_EQ(host.TakeHostMessages(),
                  (std::vector<DeviceBridge::HostMessage>{{"ShareManager", "OnShareManagerResult", c.answer}}));
        // Taking the messages empties the queue, so a second call in the same pass finds nothing.
        EXPECT_TRUE(host.TakeHostMessages().empty());
    }
}

TEST(DesktopShareTest, AHeadlessRunLogsTheShareAndOpensNothing) {
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    DesktopDeviceBridge host;
    int opened = 0;
    // Would return true if it were called, which would give the answer "0". The "1" expected below
    // thus also shows that it was not asked.
    host.SetUrlOpener([&](const std::string&) { return ++opened > 0; });
    const PlatformHandle worker = host.NewObject(DesktopDeviceBridge::HostActivityClass, {});
    engine::ScopedLogCapture log;
    host.Call(
        worker, "postTwitterOrFacebook",
        {BridgeValue::Bool(true), BridgeValue::String("hi"), BridgeValue::String(""), BridgeValue::String("/p.png")});
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Info,
                     "Share: Twitter with the picture /p.png and the message \"hi\"; a headless run opens nothing"));
    EXPECT_EQ(host.TakeHostMessages(),
              (std::vector<DeviceBridge::HostMessage>{{"ShareManager", "OnShareManagerResult", "1"}}));
    // A request of the wrong form is a bridge failure, not a share.
    EXPECT_THROW(host.Call(worker, "postTwitterOrFacebook", {BridgeValue::String("hi")}), DeviceBridgeError);
    // The desktop host constructs its own activity class and refuses an unknown name with an
    // exception instead of returning an empty handle.
    EXPECT_THROW(host.NewObject("some.other.Class", {}), DeviceBridgeError);
    // The platform is global to the process, so it is put back for the tests that follow.
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
}

TEST(DesktopShareTest, PercentEncodingKeepsOnlyTheUnreservedCharacters) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A bare plus can be read as a space in a query, and # & = ? would cut or split it, so all are
    // escaped. The byte 0xFF checks that a char that may be negative still gives exactly two hex
    // digits.
    for (const Case& c : {Case{"", ""}, Case{"AZaz09-._~", "AZaz09-._~"}, Case{" ", "%20"}, Case{"+", "%2B"},
                          Case{"%", "%25"}, Case{"\n", "%0A"}, Case{"\xff", "%FF"}, Case{"#&=?", "%23%26%3D%3F"}})
        EXPECT_EQ(DesktopDeviceBridge::PercentEncode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zelvint
