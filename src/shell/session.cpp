#include "shell/session.h"

namespace velmar {

TSession::TSession(const QString& programFolder)
    : corpus(std::make_unique<TCorpus>(programFolder)) {
    folders = corpus->folders;
}

TSession::~TSession() = default;

}  // namespace velmar
