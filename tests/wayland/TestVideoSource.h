#pragma once

// A PipeWire video source of the test's own, standing in for the
// compositor's screen-cast node: BGRx pictures of one colour, at a size that
// can change, sent when asked.

#include <QColor>
#include <QSize>
#include <cstdint>
#include <memory>

namespace quillet::test {

class TestVideoSource {
public:
    explicit TestVideoSource(QSize size);
    ~TestVideoSource();

    bool ok() const;
    // Its node, for a portal's stream.
    uint32_t node() const;
    // A new picture in this colour (taken by whoever is linked).
    void send(QColor colour);
    // From now on pictures of this size.
    void resize(QSize size);
    // The node goes away, as when a shared window closes.
    void end();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace quillet::test
