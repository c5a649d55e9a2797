// bare-window: the yardstick for the program's start: a Qt application with
// one window holding one label, which quits as soon as the label has been
// painted.
#include <QApplication>
#include <QLabel>
#include <QTimer>

class QuittingLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(480, 640);
    QuittingLabel label(QStringLiteral("Mebirako"), &window);
    label.move(10, 10);
    window.show();
    return app.exec();
}
