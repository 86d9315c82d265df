#include "streaming/NetworkCameraView.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "StreamTestSupport.h"
#include "capture/Frame.h"
#include "capture/I420Image.h"
#include "core/DCVocabulary.h"
#include "devices/DCCamerasController.h"
#include "devices/DCNetCamera.h"
#include "dnssd/FakeDnsSdNetwork.h"
#include "dnssd/FakeDnsSdProvider.h"
#include "streaming/InfoViewPresenter.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

const QString kStreamType = QStringLiteral("_mjpegStreamer._tcp.");
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A camera that stalls and comes back: a part every 10 ms on each connection while `sending` is set.
struct StallingStreamServer {
    std::atomic<bool> sending{true};
    const std::string part =
        "--frame\r\nContent-Type: image/jpeg\r\n\r\n" + asString(makeJpeg(kWidth, kHeight, 7)) + "\r\n";
    ReplayServer server{[this](const ReplayServer::Send &send) {
        if (!send(http10Head("multipart/x-mixed-replace; boundary=frame"))) return;
        for (int i = 0; i < 6000 && send(sending ? part : std::string()); ++i)
            std::this_thread::sleep_for(10ms);
    }};
};

struct RecordingInfoView : InfoViewPresenter {
    std::atomic<int> shown{0};
    std::atomic<int> hidden{0};
    void showInfoView() override { ++shown; }
    void hideInfoView() override { ++hidden; }
};

// The capture controller with its network branch over a fake DNS-SD network; the test is the watchdog.
struct Rig {
    std::shared_ptr<FakeDnsSdNetwork> network = std::make_shared<FakeDnsSdNetwork>();
    std::shared_ptr<DCNetCamera> camera = DCNetCamera::camera();
    std::shared_ptr<RecordingInfoView> info = std::make_shared<RecordingInfoView>();
    std::unique_ptr<DCCaptureViewController> controller;
    std::shared_ptr<NetworkCameraView> view;

    std::mutex mutex;
    std::vector<FramePointer> posted;
    DCObserverSet observers;

    explicit Rig(bool withDnsSd = true) {
        DCCaptureViewController::Dependencies d;
        d.currentCamera = [this] { return camera; };
        d.findDevice = [](const DCCameraPtr &) { return std::unique_ptr<CaptureSource>(); };
        d.watchdogTimer = false;
        controller = std::make_unique<DCCaptureViewController>(std::move(d));
        NetworkCameraView::Dependencies v;
        if (withDnsSd) v.dnsSdProvider = std::make_shared<FakeDnsSdProvider>(network);
        v.infoView = info;
        v.currentCamera = [this] { return camera; };
        view = std::make_shared<NetworkCameraView>(std::move(v));
        controller->setNetworkCameraBranch(view);
        observers.add(DCNote::DCWillDisplayImage, [this](const DCNotification &note) {
            if (note.object.value<DCCaptureViewController *>() != controller.get()) return;
            std::lock_guard lock(mutex);
            posted.push_back(note.userInfo.value(DCKey::Image).value<FramePointer>());
        });
    }
    ~Rig() {
        controller->stop();
        observers.clear();
    }

    // Another machine's stream service at 127.0.0.1:port; the camera is the one found for it.
    void publish(quint16 port, const QList<QByteArray> &txt = {}, QList<QHostAddress> addresses = {}) {
        const QString name = QStringLiteral("Lectern A");
        network->addService(name, kStreamType, port, txt);
        if (addresses.isEmpty()) addresses = {QHostAddress(QHostAddress::LocalHost)};
        network->setAddresses(name, kStreamType, QStringLiteral("peer.local."), addresses);
        camera->setStreamNetService(DnsSdService{name, kStreamType, QStringLiteral("local."), -1, -1, {}});
    }
    std::size_t frames() {
        std::lock_guard lock(mutex);
        return posted.size();
    }
    FramePointer lastFrame() {
        std::lock_guard lock(mutex);
        return posted.empty() ? nullptr : posted.back();
    }
    bool framesArrive(std::size_t more = 3) {
        const std::size_t from = frames();
        return waitUntil([&] { return frames() >= from + more; });
    }
    // Waits until no frame has come for a while (those in flight have landed).
    void waitForSilence() {
        std::size_t seen = frames();
        for (int i = 0; i < 50; ++i) {
            waitUntil([] { return false; }, 100ms);
            if (frames() == seen) return;
            seen = frames();
        }
    }
};

} // namespace

TEST(NetworkCameraView, ResolvedServiceIsStreamedThroughTheCapturePipeline) {
    StallingStreamServer camera;
    ReplayServer &server = camera.server;
    Rig rig;
    rig.publish(server.port(), {"path=/stream", "param=cam=1"});
    rig.controller->setHFlipped(true);
    LogCapture log;
    rig.controller->start();
    ASSERT_TRUE(rig.framesArrive());
    EXPECT_EQ(rig.view->streamURL().toString(), QString::fromStdString(server.url("/stream?cam=1")));
    EXPECT_NE(server.request().find("GET /stream?cam=1 HTTP/1.1"), std::string::npos);
    EXPECT_TRUE(log.contains(QStringLiteral("Found service at 127.0.0.1:%1").arg(server.port())));
    const FramePointer frame = rig.lastFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(kWidth, kHeight));
    // The received bytes, not yet decoded: only a consumer that shows or streams the frame decodes it.
    EXPECT_TRUE(frame->hasJpeg());
    EXPECT_FALSE(frame->planes());
    EXPECT_TRUE(frame->transform().hFlipped());

    // A snapshot image does not hold back a network camera's frames; they are still zoomed and mirrored.
    const FramePointer snapshot = Frame::fromPlanes(I420Image::create(QSize(64, 48)));
    rig.controller->setSnapshotImage(snapshot);
    rig.controller->setZoom(2.0f);
    ASSERT_TRUE(rig.framesArrive());
    const FramePointer zoomed = rig.lastFrame();
    EXPECT_NE(zoomed, snapshot);
    EXPECT_EQ(zoomed->size(), QSize(kWidth, kHeight));
    EXPECT_EQ(zoomed->transform().zoomScale(), 2.0);
    EXPECT_TRUE(zoomed->transform().hFlipped());
}

TEST(NetworkCameraView, StalledStreamShowsTheWarningAndRestartsEveryPeriodUntilFramesReturn) {
    StallingStreamServer camera;
    ReplayServer &server = camera.server;
    Rig rig;
    rig.publish(server.port());
    rig.controller->start();
    ASSERT_TRUE(rig.framesArrive());
    rig.controller->watchdogProc();
    EXPECT_EQ(rig.info->shown, 0);

    camera.sending = false;
    rig.waitForSilence();
    LogCapture log;
    rig.controller->watchdogProc();
    // Unless it saw the last frames before the stall, the period before already restarted.
    if (!rig.view->isInfoViewShown()) rig.controller->watchdogProc();
    EXPECT_TRUE(log.contains(QStringLiteral("video freezed!")));
    EXPECT_TRUE(rig.view->isInfoViewShown());
    EXPECT_EQ(rig.view->streamStarts(), 2);
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
    rig.controller->watchdogProc();
    EXPECT_EQ(rig.view->streamStarts(), 3);
    EXPECT_TRUE(waitUntil([&] { return server.connectionCount() == 3; }));
    EXPECT_EQ(rig.info->shown, 1);

    camera.sending = true;
    ASSERT_TRUE(rig.framesArrive());
    rig.controller->watchdogProc();
    EXPECT_FALSE(rig.view->isInfoViewShown());
    EXPECT_EQ(rig.info->hidden, 1);
    EXPECT_EQ(rig.view->streamStarts(), 3);
}

TEST(NetworkCameraView, ResolverThatNeverAnswersCostsLogLinesAndIsAskedAgain) {
    StallingStreamServer camera;
    ReplayServer &server = camera.server;
    Rig rig;
    rig.publish(server.port());
    rig.network->setAnswersResolves(QStringLiteral("Lectern A"), kStreamType, false);
    LogCapture log;
    rig.controller->start();
    waitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(rig.view->streamURL().isEmpty());
    rig.controller->watchdogProc();
    EXPECT_TRUE(rig.view->isInfoViewShown());
    EXPECT_TRUE(log.contains(QStringLiteral("has not resolved; resolving again")));

    rig.network->setAnswersResolves(QStringLiteral("Lectern A"), kStreamType, true);
    rig.controller->watchdogProc();
    ASSERT_TRUE(rig.framesArrive());
    rig.controller->watchdogProc();
    EXPECT_FALSE(rig.view->isInfoViewShown());
}

TEST(NetworkCameraView, ServiceWithoutAnIPv4AddressIsNotStreamed) {
    Rig rig;
    rig.publish(8080, {}, {QHostAddress(QStringLiteral("fe80::1")), QHostAddress(QStringLiteral("::1"))});
    LogCapture log;
    rig.controller->start();
    EXPECT_TRUE(
        waitUntil([&] { return log.contains(QStringLiteral("has no IPv4 address to stream from")); }));
    EXPECT_TRUE(rig.view->streamURL().isEmpty());
}

TEST(NetworkCameraView, CameraByUrlIsPlayedWithoutDnsSdAndStopsWithTheController) {
    StallingStreamServer camera;
    ReplayServer &server = camera.server;
    Rig rig(false);
    rig.camera->setStreamURL(QUrl(QString::fromStdString(server.url())));
    rig.controller->start();
    ASSERT_TRUE(rig.framesArrive());
    EXPECT_EQ(rig.camera->model(), QStringLiteral("127.0.0.1:%1").arg(server.port()));

    rig.controller->stop();
    const std::size_t after = rig.frames();
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(rig.frames(), after);
    EXPECT_TRUE(rig.view->streamURL().isEmpty());
}

TEST(StreamCamera, UrlAddsANetworkCameraThatBecomesCurrentWhenNoneIs) {
    DCCamerasController cameras(DCCamerasController::Dependencies{});
    cameras.startToMonitor();
    QString error;
    const auto camera =
        cameras.addStreamCamera(QUrl(QStringLiteral("http://user:secret@192.0.2.7:8081/video")), &error);
    ASSERT_TRUE(camera);
    cameras.waitUntilSettled();
    EXPECT_EQ(cameras.currentCamera(), camera);
    EXPECT_EQ(camera->model(), QStringLiteral("192.0.2.7:8081"));
    EXPECT_EQ(cameras.availableCameras(), QList<DCCameraPtr>{camera});

    // A second one is listed but does not take over; a URL the client cannot play is refused.
    const auto second = cameras.addStreamCamera(QUrl(QStringLiteral("http://192.0.2.8/")));
    ASSERT_TRUE(second);
    cameras.waitUntilSettled();
    EXPECT_EQ(cameras.currentCamera(), camera);
    EXPECT_EQ(second->model(), QStringLiteral("192.0.2.8:80"));
    EXPECT_EQ(cameras.availableCameras().size(), 2);
    EXPECT_FALSE(cameras.addStreamCamera(QUrl(QStringLiteral("rtsp://192.0.2.9/cam")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not an http stream URL")));
    EXPECT_FALSE(cameras.addStreamCamera(QUrl(QStringLiteral("http:///stream"))));
    EXPECT_EQ(cameras.availableCameras().size(), 2);
}
