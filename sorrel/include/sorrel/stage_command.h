// Typed stage events: each event code of a stage bound to its one payload
// type, and a notify that sends them.
//
//   qor::StageId<qor::LensConvThread> lens;
//   qor::addStage(pl, std::make_shared<qor::LensConvThread>(true, false), lens);
//   ...
//   qor::notify(pl, lens, qor::LensConvThread::WorldCoordinates{true});
//   bool corrects = false;
//   qor::notify(pl, lens, qor::LensConvThread::QueryOwnCorrection{&corrects});
//
// A command that belongs to another stage class, or a payload of another
// type, does not compile. The stages publish their commands beside their
// event codes (LensConvThread, RecordThread, and SmoothingThread of the
// Smoothing library). notify is PlFw::notifyEvent underneath, with its
// results and threads: it returns once the stage has handled the event.
#pragma once

#include <sorrel/evt_thread.h>
#include <sorrel/types.h>

#include <concepts>
#include <cstddef>
#include <memory>
#include <utility>

namespace qor {

// An event that hands the stage a value of type T; the stage reads or
// copies it during the call. The command holds the value. (A constructor,
// not an aggregate: braces must hold a T, never the first field of one.)
template <class Stage, unsigned char Code, class T>
struct StageSetting {
    using stage_type = Stage;
    static constexpr unsigned char code() { return Code; }
    explicit StageSetting(T v) : value(std::move(v)) {}
    T value;
    void* payload() { return &value; }
};

// An event whose answer the stage writes into the caller's T during the
// call; `out` must not be null.
template <class Stage, unsigned char Code, class T>
struct StageQuery {
    using stage_type = Stage;
    static constexpr unsigned char code() { return Code; }
    explicit StageQuery(T* o) : out(o) {}
    T* out;
    void* payload() { return out; }
};

// An event without a payload.
template <class Stage, unsigned char Code>
struct StageSignal {
    using stage_type = Stage;
    static constexpr unsigned char code() { return Code; }
    void* payload() { return nullptr; }
};

// What notify accepts: a command type names its stage class, its event code
// and its payload.
template <class C>
concept StageCommand = requires(C& command) {
    typename C::stage_type;
    { command.code() } -> std::convertible_to<unsigned char>;
    { command.payload() } -> std::same_as<void*>;
};

// The id of a stage of class Stage in a pipeline (PlFw::addPlProc's id,
// typed by addStage).
template <class Stage>
struct StageId {
    unsigned short id = 0;
};

// Anything that sends stage events as PlFw does (PlFw, or an application's
// seam in front of it).
template <class P>
concept StageEventTarget = requires(P& pl, unsigned short id, unsigned char code, void* payload) {
    { pl.notifyEvent(id, code, payload) } -> std::same_as<Result>;
};

// Sends `command` to stage `stageId`, checking the payload's type; which
// stage the id names is the caller's word. Returns the stage's answer.
template <StageEventTarget P, StageCommand C>
Result notify(P& pl, unsigned short stageId, C command) {
    return pl.notifyEvent(stageId, command.code(), command.payload());
}

// Sends `command` to the stage `stage`, checking also that the command is
// one of that stage's class.
template <StageEventTarget P, class Stage, StageCommand C>
    requires std::derived_from<Stage, typename C::stage_type>
Result notify(P& pl, StageId<Stage> stage, C command) {
    return pl.notifyEvent(stage.id, command.code(), command.payload());
}

// Appends `stage` to the pipeline (PlFw::addPlProc: the pipeline owns it
// from then on) and writes its typed id to `id`.
template <class P, class Stage>
    requires std::derived_from<Stage, EvtThread> &&
             requires(P& pl, std::shared_ptr<EvtThread>& s, std::size_t n, unsigned short& i) { pl.addPlProc(s, n, i); }
Result addStage(P& pl, std::shared_ptr<Stage> stage, StageId<Stage>& id, std::size_t userBufSize = 0) {
    std::shared_ptr<EvtThread> proc = std::move(stage);
    return pl.addPlProc(proc, userBufSize, id.id);
}

}  // namespace qor
