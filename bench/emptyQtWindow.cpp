// emptyQtWindow.cpp: the peer of the memory benchmark: an empty Qt window of the size the puzzle is measured in.
#include <QApplication>
#include <QWidget>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    const int w = argc > 2 ? std::atoi(argv[1]) : 1960;
    const int h = argc > 2 ? std::atoi(argv[2]) : 1140;
    window.resize(w, h);
    window.setWindowTitle("Empty");
    window.show();
    return app.exec();
}
