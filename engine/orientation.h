#pragma once

namespace soronea::engine {

// Which lines of a sheet are meant: its rows or its columns.
enum class Orientation { Row, Column };

}  // namespace soronea::engine
