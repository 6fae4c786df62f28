// Record: forwards to its implementation, which serialises the calls.
#include "record/record_priv.h"

namespace qor::Record {

// Each Record owns one RecordPriv for its whole life; each call below forwards to it.
Record::Record() : priv(std::make_unique<RecordPriv>()) {}

// Defaulted here, where RecordPriv is complete, so the unique_ptr can delete it; that destructor
// closes an open recording.
Record::~Record() = default;

Result Record::openRec(const ConfigParam& param) { return priv->openRec(param); }

Result Record::openRec(const RecInfoParam& param) { return priv->openRec(param); }

Result Record::recFrame(const Frame& frame) { return priv->recFrame(frame); }

Result Record::closeRec() { return priv->closeRec(); }

std::filesystem::path Record::recordDirectory() const { return priv->recordDirectory(); }

}  // namespace qor::Record
