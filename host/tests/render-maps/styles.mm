<map version="1.0.1">
<!-- Drawn by vantorel render's tests: titles with line breaks, coloured, italic and long
     titles, untitled topics joined by an arrow link and each in a cloud, edge colours. -->
<node ID="R" TEXT="Styled map&#10;second root line">
<node ID="A" TEXT="Alpha&#10;first pair" POSITION="right">
<font NAME="DejaVu Sans" SIZE="12" ITALIC="true"/>
<arrowlink DESTINATION="B" ENDARROW="Default" COLOR="#00aa00"/>
</node>
<node ID="U1" TEXT="" POSITION="right">
<cloud COLOR="#c0d0ff"/>
<arrowlink DESTINATION="U2" ENDARROW="Default" COLOR="#0000cc"/>
</node>
<node ID="U2" TEXT="" POSITION="right">
<cloud COLOR="#ffd0c0"/>
</node>
<node ID="B" TEXT="Beta&#10;second pair" POSITION="right">
<font NAME="DejaVu Sans" SIZE="12" COLOR="#cc0000"/>
</node>
<node ID="L" TEXT="A title long enough to wrap at thirty em of its font size, written in plain words that go on and on and on" POSITION="left"/>
<node ID="E" TEXT="Edge colour" POSITION="left">
<edge COLOR="#ff8800"/>
<node ID="E1" TEXT="orange child"/>
</node>
<node ID="UP" TEXT="IIIIlll" POSITION="left">
<font NAME="DejaVu Sans" SIZE="24"/>
</node>
<node ID="IT" TEXT="IIIIlll" POSITION="left">
<font NAME="DejaVu Sans" SIZE="24" ITALIC="true"/>
</node>
</node>
</map>
