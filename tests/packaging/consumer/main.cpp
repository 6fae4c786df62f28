// A minimal application of the installed library: one include, a message
// queue round trip, a pipeline whose construction is refused cleanly, and
// the emulated camera listed.
#include <sorrel/sorrel.h>

#include <cstdio>

int main() {
    qor::MsgQue queue;
    queue.send(qor::MsgData{qor::makeEvent(qor::UserEvent, 3), nullptr, qor::Success});
    qor::MsgData out;
    if (queue.recv(out, 0) != qor::Success || qor::eventCode(out.event) != 3) {
        std::puts("queue round trip failed");
        return 1;
    }
    qor::Result r = qor::Success;
    qor::PlFw pipeline(static_cast<qor::CameraType>(7), nullptr, r);
    if (r != qor::OutOfRange || pipeline.startCapture() != qor::InvalidState) {
        std::puts("unexpected pipeline result");
        return 1;
    }
    qor::EmulatedCamera emulated;
    qor::PlFw camera(qor::CameraType::Usb, nullptr, r);
    std::vector<qor::ConnDevice> list;
    if (r != qor::Success || camera.getCamDeviceList(list) != qor::Success || list.size() != 1) {
        std::puts("the emulated camera is not listed");
        return 1;
    }
    std::printf("Sorrel %s\n", SORREL_VERSION_STRING);
    return 0;
}
