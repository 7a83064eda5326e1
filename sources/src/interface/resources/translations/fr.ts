<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>SpinBox</name>
    <message>
        <location filename="../../widgets/SpinBoxText.cpp" line="+175"/>
        <source>%1 isn&apos;t a number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 isn&apos;t a valid number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 is smaller than the authorized minimum of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 is greater than the authorized maximum of %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
