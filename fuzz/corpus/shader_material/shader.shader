#shader vertex
#version 300 es
void main() {}
#shader fragment
#version 300 es
out highp vec4 c;
void main() { c = vec4(1.0); }
