#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace quillet {

// At least as many as the values (and keys) a JSON text holds, counted in
// one pass without parsing it: every "[", "{" and "," outside strings, plus
// one. A reader bounds a document from elsewhere with it before a parser
// allocates for every value. Any thread.
qsizetype jsonValueBound(QByteArrayView json);

} // namespace quillet
